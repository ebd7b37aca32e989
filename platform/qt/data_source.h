// TDataSource shows a TDataSet to Qt's item views: one column per field,
// titled with the field's name, and one row per record. It pulls a record
// by moving the dataset's cursor to it and reading its fields with
// TField::AsString, then puts the cursor back where it was; it hears of
// open, close, scroll and field changes as the dataset's listener. A record
// read is kept in a small cache until the dataset changes.
//
// The current record is shared with the view: CurrentRow() follows the
// dataset's cursor (CurrentRowChanged is emitted when something else moves
// it), and SetCurrentRow() moves the cursor.
//
// The view may show the records sorted by one column (sort()): rows are
// then the records in that order, while the dataset keeps its own order
// and its cursor stays where it was. Rows, CurrentRow() and SetCurrentRow()
// count in the order shown; a new open shows the dataset's order again.
//
// An error raised while reading is handed to the dataset's HandleException
// once the event loop is idle (never from inside a paint); the record then
// shows empty, and further errors are not shown again until the dataset
// opens anew.
//
// Detach the source (SetDataSet(nullptr)) or destroy it before its dataset.
#pragma once

#include <exception>
#include <string>
#include <unordered_map>
#include <vector>

#include <QAbstractTableModel>

#include "platform/data_set.h"

namespace qv {

class TDataSource : public QAbstractTableModel, private DataSetListener {
  Q_OBJECT

 public:
  explicit TDataSource(QObject* parent = nullptr);
  ~TDataSource() override;

  TDataSet* DataSet() const { return data_set_; }
  void SetDataSet(TDataSet* data_set);

  // 0-based row of the dataset's current record; -1 when there is none.
  int CurrentRow() const { return RowOf(current_row_); }
  // Makes record `row` the dataset's current record.
  void SetCurrentRow(int row);

  // The values of row `row` as the dataset holds them (8-bit), and the
  // title of column `column`; empty where there is none.
  std::vector<std::string> RowValues(int row) const;
  std::string ColumnTitle(int column) const;

  // Shows the records sorted by `column`: values that are numbers by
  // their value and before the others, the others byte by byte; records
  // of equal values keep their order. A column outside the fields shows
  // the dataset's order.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  void CurrentRowChanged(int row);

 private:
  using Row = std::vector<std::string>;

  void DataSetOpened(TDataSet&) override;
  void DataSetClosed(TDataSet&) override;
  void DataSetScrolled(TDataSet&) override;
  void FieldChanged(TDataSet&, TField&) override;

  // Takes the shape of the dataset afresh.
  void Reset();
  const Row& RowAt(int row) const;
  Row ReadRow(int row) const;
  Row ReadCurrent() const;
  int CountRecords() const;
  // The 0-based row of the dataset's cursor, or -1.
  int CursorRow() const;
  void Report(std::exception_ptr error) const;
  // The record shown in row `row`, and the row showing record `record`.
  int RecordOf(int row) const { return order_.empty() ? row : order_[size_t(row)]; }
  int RowOf(int record) const {
    return order_.empty() || record < 0 ? record : place_[size_t(record)];
  }

  TDataSet* data_set_ = nullptr;
  int rows_ = 0;
  int columns_ = 0;
  bool numbered_ = false;  // the dataset knows record numbers
  int current_row_ = -1;   // the cursor's record, in the dataset's order
  // The order shown: order_[row] is the record in row `row`, place_ the
  // way back; both empty while the dataset's own order is shown.
  std::vector<int> order_;
  std::vector<int> place_;
  mutable bool moving_ = false;  // scroll events we cause ourselves
  mutable bool reported_ = false;
  mutable std::unordered_map<int, Row> cache_;
};

}  // namespace qv
