#include "platform/qt/db_grid.h"

#include <algorithm>

#include <QHeaderView>
#include <QMouseEvent>

namespace qv {
namespace {

// A column starts as wide as its title or its field's size in characters,
// whichever is wider, but no wider than this many characters; the user
// resizes from there.
constexpr int kWidestStart = 40;

}  // namespace

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent) {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Ranges of cells, whole rows (their indicators), everything (the
  // corner); a column title sorts the rows shown instead of selecting.
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setShowGrid(true);
  setWordWrap(false);
  setTabKeyNavigation(true);
  horizontalHeader()->setVisible(true);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setHighlightSections(false);
  verticalHeader()->setVisible(true);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->setMinimumWidth(
      fontMetrics().horizontalAdvance(QStringLiteral("MM")));
  verticalHeader()->setHighlightSections(false);
  horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  horizontalHeader()->setSortIndicatorShown(true);
  setSortingEnabled(true);
  horizontalHeader()->viewport()->installEventFilter(this);
}

bool TDBGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched != horizontalHeader()->viewport())
    return QTableView::eventFilter(watched, event);
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
      type != QEvent::MouseButtonDblClick)
    return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  const Qt::KeyboardModifiers keys =
      mouse->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
  if (mouse->button() != Qt::LeftButton || keys == Qt::NoModifier) return false;
  const int column = horizontalHeader()->logicalIndexAt(mouse->position().toPoint());
  if (column < 0 || !model()) return false;
  if (type == QEvent::MouseButtonPress) {
    // Ctrl adds the column to what is selected; Shift alone starts afresh.
    const QItemSelection whole(model()->index(0, column),
                               model()->index(model()->rowCount() - 1, column));
    selectionModel()->select(
        whole, (keys & Qt::ControlModifier ? QItemSelectionModel::Select
                                           : QItemSelectionModel::ClearAndSelect));
  }
  // The header never sees the click, so it does not sort.
  return true;
}

void TDBGrid::SetDataSource(TDataSource* source) {
  disconnect(reset_connection_);
  disconnect(row_connection_);
  source_ = source;
  setModel(source);
  if (!source) return;
  reset_connection_ = connect(source, &QAbstractItemModel::modelReset, this, [this] {
    // A new result shows in the dataset's order.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    FitColumns();
    ShowCurrentRow(source_->CurrentRow());
  });
  row_connection_ = connect(source, &TDataSource::CurrentRowChanged, this,
                            [this](int row) { ShowCurrentRow(row); });
  // The user's choice of row moves the dataset's cursor.
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, source,
          [source](const QModelIndex& current) {
            if (current.isValid()) source->SetCurrentRow(current.row());
          });
  FitColumns();
  ShowCurrentRow(source->CurrentRow());
}

void TDBGrid::FitColumns() {
  if (!source_ || !source_->DataSet()) return;
  const int char_width = fontMetrics().horizontalAdvance(QLatin1Char('0'));
  const int padding = 2 * char_width;
  for (int c = 0; c < source_->columnCount(); ++c) {
    int chars = 0;
    try {
      chars = std::clamp(int(source_->DataSet()->Fields(c).Size()), 1, kWidestStart);
    } catch (...) {
      chars = 8;
    }
    const QString title = source_->headerData(c, Qt::Horizontal).toString();
    const int title_width = horizontalHeader()->fontMetrics().horizontalAdvance(title);
    setColumnWidth(c, std::max(chars * char_width, title_width) + padding);
  }
}

void TDBGrid::ShowCurrentRow(int row) {
  if (!source_ || row < 0 || row >= source_->rowCount()) return;
  const int column = std::max(currentIndex().column(), 0);
  if (currentIndex().row() == row) return;
  setCurrentIndex(source_->index(row, std::min(column, source_->columnCount() - 1)));
}

}  // namespace qv
