/*
 * Turns a cursor-driven dataset into a random-access table model. A view's request for a cell goes
 * through data and RecordOf to RowAt, which answers from the cache or has ReadRow move the cursor,
 * read the fields and move it back. Two numberings run side by side: cache_, current_row_ and
 * ReadRow count records in the dataset's order, while the public calls and signals count shown
 * rows; order_ and place_ translate between them. Reset rebuilds this state when the dataset is
 * swapped, opened or closed.
 */
#include "platform/qt/data_source.h"

#include <QTimer>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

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
  // The flag is cleared, not restored, so a guard opened inside another would end the outer one's
  // cover early.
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
  order_.clear();
  place_.clear();
  if (data_set_ && data_set_->Active() && data_set_->FieldCount() > 0) {
    try {
      columns_ = data_set_->FieldCount();
      // A negative record number means the dataset cannot number its records; ReadRow then counts
      // from the first record, and no row is marked as current.
      numbered_ = data_set_->RecNo() >= 0;
      rows_ = data_set_->RecordCount();
      if (rows_ < 0) rows_ = CountRecords();
      current_row_ = CursorRow();
    } catch (...) {
      // With no rows and no columns the view asks for no cells, and endResetModel below still
      // closes the reset that was begun.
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

// Record numbers start at 1: number 3 is row 2. Number 0, or one beyond rows_, gives -1.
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
    // When the cursor is already there, nothing moves and no scroll event arises.
    if (saved == row + 1) return ReadCurrent();
    MovingGuard guard(moving_);
    Row values;
    try {
      data_set_->SetRecNo(row + 1);
      // The move is checked before reading: if the cursor ended on another record, the row stays
      // empty instead of showing that record's values.
      if (data_set_->RecNo() == row + 1 && !data_set_->IsEmpty()) values = ReadCurrent();
      data_set_->SetRecNo(saved);
    } catch (...) {
      // Put the cursor back even when the read failed.
      try {
        // A second failure here is swallowed so that the throw below passes on the first one.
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

// The reference holds until the cache is next cleared or this record erased, which a later call
// may do, so callers copy what they need at once. A failed read is cached as a row of empty
// strings and not tried again until the entry goes.
const TDataSource::Row& TDataSource::RowAt(int row) const {
  auto found = cache_.find(row);
  if (found != cache_.end()) return found->second;
  Row values;
  try {
    values = ReadRow(row);
  } catch (...) {
    Report(std::current_exception());
  }
  // Pads a short or failed row to full width, since data() indexes it by column without a further
  // check.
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
  // Passing this source as the context drops the call if the source is destroyed first. An error
  // whose dataset has since been detached or replaced is dropped too.
  QTimer::singleShot(0, const_cast<TDataSource*>(this), [this, data_set, error] {
    if (data_set_ != data_set || !data_set_) return;
    try {
      std::rethrow_exception(error);
    } catch (...) {
      // Called inside the catch block so that the error is the current exception while the handler
      // runs.
      data_set_->HandleException();
    }
  });
}

// With order_ {2, 0, 1}, shown row 0 is record 2, so the cursor goes to record number 3.
// CurrentRowChanged is not emitted, since the caller made this choice itself.
void TDataSource::SetCurrentRow(int shown) {
  if (!data_set_ || !numbered_ || shown < 0 || shown >= rows_) return;
  const int row = RecordOf(shown);
  if (row == current_row_) return;
  const int old = RowOf(current_row_);
  {
    MovingGuard guard(moving_);
    try {
      data_set_->SetRecNo(row + 1);
    } catch (...) {
      Report(std::current_exception());
    }
  }
  // Asks the cursor where it ended, as the move may have failed or stopped elsewhere.
  current_row_ = CursorRow();
  const int now = RowOf(current_row_);
  if (old >= 0) emit headerDataChanged(Qt::Vertical, old, old);
  if (now >= 0) emit headerDataChanged(Qt::Vertical, now, now);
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
  const std::string& value = RowAt(RecordOf(index.row()))[size_t(index.column())];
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
  // Without the test for a negative section, -1 would match the -1 that stands for no current row.
  return section >= 0 && section == CurrentRow() ? kCurrentMark : QString();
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
  const int old_shown = RowOf(old);
  const int now = RowOf(current_row_);
  if (old_shown >= 0) emit headerDataChanged(Qt::Vertical, old_shown, old_shown);
  if (now >= 0) emit headerDataChanged(Qt::Vertical, now, now);
  emit CurrentRowChanged(now);
}

void TDataSource::FieldChanged(TDataSet&, TField& field) {
  // The active record buffer holds the new value; read it afresh.
  const int row = current_row_;
  if (row < 0) return;
  // The next read finds the cursor on this record, so ReadRow takes the values from the active
  // buffer without moving. A sorted view keeps the record in its place until it is sorted again.
  cache_.erase(row);
  int first = 0;
  int last = columns_ - 1;
  for (int c = 0; c < columns_; ++c) {
    // A field not found among the columns leaves the range at the whole row.
    if (&data_set_->Fields(c) == &field) first = last = c;
  }
  emit dataChanged(index(RowOf(row), first), index(RowOf(row), last), {Qt::DisplayRole});
}

std::vector<std::string> TDataSource::RowValues(int row) const {
  if (!data_set_ || row < 0 || row >= rows_) return {};
  return RowAt(RecordOf(row));
}

std::string TDataSource::ColumnTitle(int column) const {
  if (!data_set_ || column < 0 || column >= columns_) return std::string();
  try {
    return data_set_->Fields(column).FieldName();
  } catch (...) {
    Report(std::current_exception());
    return std::string();
  }
}

namespace {

// A value that is a whole decimal number, as a double; nothing otherwise.
std::optional<double> NumberOf(const std::string& value) {
  if (value.empty()) return std::nullopt;
  const char first = value[0];
  if (!(std::isdigit(static_cast<unsigned char>(first)) || first == '-' || first == '+' ||
        first == '.'))
    return std::nullopt;
  // from_chars does not accept a leading plus sign, so it is skipped.
  const char* begin = value.data() + (first == '+' ? 1 : 0);
  double number = 0;
  const auto [end, error] = std::from_chars(begin, value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return number;
}

}  // namespace

void TDataSource::sort(int column, Qt::SortOrder order) {
  std::vector<int> records;
  if (data_set_ && column >= 0 && column < columns_ && rows_ > 1) {
    // The column's values, read record by record; the cursor goes back to
    // where it was after each read.
    struct Key {
      std::optional<double> number;
      std::string text;
    };
    std::vector<Key> keys(static_cast<size_t>(rows_));
    try {
      for (int r = 0; r < rows_; ++r) {
        // Reads past the cache, so that sorting a long table does not push out the rows on show.
        Row values = ReadRow(r);
        std::string& text = keys[size_t(r)].text;
        if (size_t(column) < values.size()) text = std::move(values[size_t(column)]);
        keys[size_t(r)].number = NumberOf(text);
      }
    } catch (...) {
      Report(std::current_exception());
      // Nothing has been announced to the views yet, so the order shown so far stays valid.
      return;
    }
    records.resize(size_t(rows_));
    for (int r = 0; r < rows_; ++r) records[size_t(r)] = r;
    auto less = [&keys](int a, int b) {
      const Key& x = keys[size_t(a)];
      const Key& y = keys[size_t(b)];
      if (x.number && y.number) return *x.number < *y.number;
      if (x.number || y.number) return bool(x.number);
      return x.text < y.text;
    };
    if (order == Qt::AscendingOrder) {
      std::stable_sort(records.begin(), records.end(), less);
    } else {
      std::stable_sort(records.begin(), records.end(),
                       [&less](int a, int b) { return less(b, a); });
    }
  }

  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<int> before_records;
  before_records.reserve(size_t(before.size()));
  // Selections and the current cell are held as persistent indexes. Their records must be noted
  // before order_ changes, so that each index can follow its record to the new row.
  for (const QModelIndex& index : before) before_records.push_back(RecordOf(index.row()));
  order_ = std::move(records);
  // The inverse of order_: {2, 0, 1} gives {1, 2, 0}. The cache needs no clearing, being keyed by
  // record.
  place_.assign(order_.size(), 0);
  for (size_t row = 0; row < order_.size(); ++row) place_[size_t(order_[row])] = int(row);
  QModelIndexList after;
  after.reserve(before.size());
  for (qsizetype i = 0; i < before.size(); ++i)
    after.append(index(RowOf(before_records[size_t(i)]), before[i].column()));
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace qv
