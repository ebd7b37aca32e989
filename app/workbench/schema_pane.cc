#include "app/workbench/schema_pane.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QSet>

#include "app/workbench/plain_tip.h"
#include "platform/qt/latin1.h"

namespace qv::app {

namespace {

// The column that holds a table's or field's name; the other holds its
// record count or type.
constexpr int kNameColumn = 0;
// Items of the table rows carry this role's value true.
constexpr int kTableRole = Qt::UserRole + 1;

}  // namespace

QString RecordCountText(int64_t records) {
  return QString("%1 %2").arg(records).arg(records == 1 ? "record" : "records");
}

SchemaTree::SchemaTree(QWidget* parent) : QTreeWidget(parent) {
  setObjectName("SchemaPane");
  setColumnCount(2);
  setHeaderLabels({"Table / field", "Records / type"});
  header()->setSectionResizeMode(0, QHeaderView::Stretch);
  header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  header()->setStretchLastSection(false);
  setRootIsDecorated(true);
  setIndentation(14);
  setUniformRowHeights(true);
  // A double-click on a table puts its name in, and does not fold it.
  setExpandsOnDoubleClick(false);
  setToolTip("Tables of the database folder (double-click puts a name into the query)");
  connect(this, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item, int) { Choose(item); });
}

void SchemaTree::Refresh(const std::string& folder) {
  QSet<QString> folded;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = topLevelItem(i);
    if (item->data(kNameColumn, kTableRole).toBool() && !item->isExpanded())
      folded.insert(item->text(kNameColumn));
  }
  clear();
  tables_.clear();
  try {
    tables_ = catalog_.Describe(folder);
  } catch (const std::exception& e) {
    auto* item = new QTreeWidgetItem(this, {"No tables here"});
    item->setToolTip(kNameColumn, PlainToolTip(ToQString(e.what())));
    item->setFlags(Qt::ItemIsEnabled);
    return;
  }
  for (const TableInfo& table : tables_) {
    const QString name = ToQString(table.name);
    auto* item = new QTreeWidgetItem(this);
    item->setText(kNameColumn, name);
    item->setData(kNameColumn, kTableRole, true);
    if (!table.fault.empty()) {
      item->setText(1, "cannot be read");
      item->setToolTip(kNameColumn, PlainToolTip(ToQString(table.fault)));
      item->setToolTip(1, item->toolTip(kNameColumn));
      continue;
    }
    if (table.records) {
      // As the shell's .tables marks it: a merge left conflicts to settle.
      item->setText(1, RecordCountText(*table.records) +
                           (table.markers ? " (merge conflicts)" : ""));
    }
    for (size_t i = 0; i < table.fields.size(); ++i) {
      auto* field = new QTreeWidgetItem(item);
      field->setText(kNameColumn, ToQString(table.fields[i]));
      if (i < table.types.size()) field->setText(1, ToQString(table.types[i]));
    }
    item->setExpanded(!folded.contains(name));
  }
}

void SchemaTree::keyPressEvent(QKeyEvent* event) {
  // Enter chooses the current name, and does not go on to press Run.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Choose(currentItem());
    event->accept();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

void SchemaTree::Choose(QTreeWidgetItem* item) {
  if (!item || !(item->flags() & Qt::ItemIsSelectable)) return;
  emit NameChosen(item->text(kNameColumn));
}

}  // namespace qv::app
