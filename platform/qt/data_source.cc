#include "platform/qt/data_source.h"

#include <QTimer>

#include "platform/qt/latin1.h"

namespace qv {
namespace {

// Rows kept from earlier reads; a view asks for the same rows again and
// again while it paints and scrolls, and only what it shows matters.
constexpr size_t kCachedRows = 2048;

// The row indicator of the current record.
const QString kCurrentMark = QStringLiteral("\u25B6");

// Marks the cursor moves the source makes itself, so that the scroll
// events they cause are not taken for the user's.
class MovingGuard {
 public:
  explicit MovingGuard(bool& moving) : moving_(moving) { moving_ = true; }
  ~MovingGuard() { moving_ = false; }
  MovingGuard(const MovingGuard&) = delete;
  MovingGuard& operator=(const MovingGuard&) = delete;

 private:
  bool& moving_;
};

// Puts the cursor back on the bookmarked record, or on the first one when
// there was no bookmark.
void ReturnTo(TDataSet& data_set, const TBookmark& mark) {
  if (mark.empty()) {
    data_set.First();
  } else {
    data_set.GotoBookmark(mark);
  }
}

}  // namespace

TDataSource::TDataSource(QObject* parent) : QAbstractTableModel(parent) {}

TDataSource::~TDataSource() {
  if (data_set_) data_set_->RemoveListener(this);
}

void TDataSource::SetDataSet(TDataSet* data_set) {
  if (data_set == data_set_) return;
  if (data_set_) data_set_->RemoveListener(this);
  data_set_ = data_set;
  if (data_set_) data_set_->AddListener(this);
  Reset();
}

void TDataSource::Reset() {
  beginResetModel();
  cache_.clear();
  reported_ = false;
  rows_ = 0;
  columns_ = 0;
  numbered_ = false;
  current_row_ = -1;
  if (data_set_ && data_set_->Active() && data_set_->FieldCount() > 0) {
    try {
      columns_ = data_set_->FieldCount();
      numbered_ = data_set_->RecNo() >= 0;
      rows_ = data_set_->RecordCount();
      if (rows_ < 0) rows_ = CountRecords();
      current_row_ = CursorRow();
    } catch (...) {
      rows_ = 0;
      columns_ = 0;
      Report(std::current_exception());
    }
  }
  endResetModel();
}

int TDataSource::CountRecords() const {
  // A dataset that cannot tell its record count is walked once, and put
  // back on the record it showed.
  const TBookmark mark = data_set_->GetBookmark();
  MovingGuard guard(moving_);
  int count = 0;
  data_set_->First();
  while (!data_set_->Eof() && !data_set_->IsEmpty()) {
    ++count;
    data_set_->Next();
  }
  ReturnTo(*data_set_, mark);
  return count;
}

int TDataSource::CursorRow() const {
  if (!data_set_ || !data_set_->Active() || data_set_->IsEmpty() || !numbered_) return -1;
  const int row = data_set_->RecNo() - 1;
  return row >= 0 && row < rows_ ? row : -1;
}

TDataSource::Row TDataSource::ReadCurrent() const {
  Row row;
  row.reserve(size_t(columns_));
  for (int c = 0; c < columns_; ++c) row.push_back(data_set_->Fields(c).AsString());
  return row;
}

TDataSource::Row TDataSource::ReadRow(int row) const {
  if (numbered_) {
    const int32_t saved = data_set_->RecNo();
    if (saved == row + 1) return ReadCurrent();
    MovingGuard guard(moving_);
    Row values;
    try {
      data_set_->SetRecNo(row + 1);
      if (data_set_->RecNo() == row + 1 && !data_set_->IsEmpty()) values = ReadCurrent();
      data_set_->SetRecNo(saved);
    } catch (...) {
      // Put the cursor back even when the read failed.
      try {
        data_set_->SetRecNo(saved);
      } catch (...) {
      }
      throw;
    }
    return values;
  }
  // Without record numbers: count from the first record, then go back to
  // the bookmarked one.
  const TBookmark mark = data_set_->GetBookmark();
  MovingGuard guard(moving_);
  Row values;
  data_set_->First();
  if (data_set_->MoveBy(row) == row && !data_set_->IsEmpty()) values = ReadCurrent();
  ReturnTo(*data_set_, mark);
  return values;
}

const TDataSource::Row& TDataSource::RowAt(int row) const {
  auto found = cache_.find(row);
  if (found != cache_.end()) return found->second;
  Row values;
  try {
    values = ReadRow(row);
  } catch (...) {
    Report(std::current_exception());
  }
  values.resize(size_t(columns_));
  if (cache_.size() >= kCachedRows) cache_.clear();
  return cache_.emplace(row, std::move(values)).first->second;
}

void TDataSource::Report(std::exception_ptr error) const {
  if (reported_ || !error) return;
  reported_ = true;
  // Shown from the event loop: a modal box opened inside a paint would
  // paint the view again, read again and fail again.
  TDataSet* data_set = data_set_;
  QTimer::singleShot(0, const_cast<TDataSource*>(this), [this, data_set, error] {
    if (data_set_ != data_set || !data_set_) return;
    try {
      std::rethrow_exception(error);
    } catch (...) {
      data_set_->HandleException();
    }
  });
}

void TDataSource::SetCurrentRow(int row) {
  if (!data_set_ || !numbered_ || row < 0 || row >= rows_ || row == current_row_) return;
  const int old = current_row_;
  {
    MovingGuard guard(moving_);
    try {
      data_set_->SetRecNo(row + 1);
    } catch (...) {
      Report(std::current_exception());
    }
  }
  current_row_ = CursorRow();
  if (old >= 0) emit headerDataChanged(Qt::Vertical, old, old);
  if (current_row_ >= 0) emit headerDataChanged(Qt::Vertical, current_row_, current_row_);
}

int TDataSource::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int TDataSource::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_;
}

QVariant TDataSource::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || !data_set_) return QVariant();
  if (index.row() >= rows_ || index.column() >= columns_) return QVariant();
  const std::string& value = RowAt(index.row())[size_t(index.column())];
  return ToQString(value);
}

QVariant TDataSource::headerData(int section, Qt::Orientation orientation,
                                 int role) const {
  if (role != Qt::DisplayRole || !data_set_) return QVariant();
  if (orientation == Qt::Horizontal) {
    if (section < 0 || section >= columns_) return QVariant();
    try {
      return ToQString(data_set_->Fields(section).FieldName());
    } catch (...) {
      Report(std::current_exception());
      return QVariant();
    }
  }
  return section == current_row_ ? kCurrentMark : QString();
}

Qt::ItemFlags TDataSource::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void TDataSource::DataSetOpened(TDataSet&) {
  Reset();
}

void TDataSource::DataSetClosed(TDataSet&) {
  Reset();
}

void TDataSource::DataSetScrolled(TDataSet&) {
  if (moving_) return;
  const int old = current_row_;
  try {
    current_row_ = CursorRow();
  } catch (...) {
    current_row_ = -1;
    Report(std::current_exception());
  }
  if (current_row_ == old) return;
  if (old >= 0) emit headerDataChanged(Qt::Vertical, old, old);
  if (current_row_ >= 0) emit headerDataChanged(Qt::Vertical, current_row_, current_row_);
  emit CurrentRowChanged(current_row_);
}

void TDataSource::FieldChanged(TDataSet&, TField& field) {
  // The active record buffer holds the new value; read it afresh.
  const int row = current_row_;
  if (row < 0) return;
  cache_.erase(row);
  int first = 0;
  int last = columns_ - 1;
  for (int c = 0; c < columns_; ++c) {
    if (&data_set_->Fields(c) == &field) first = last = c;
  }
  emit dataChanged(index(row, first), index(row, last), {Qt::DisplayRole});
}

}  // namespace qv
