// TDBGrid is the read-only data grid: a table view over a TDataSource with
// the field names as column titles, a row indicator column on the left,
// columns the user can resize, row and column lines, and no editing. The
// grid's current row and the dataset's current record follow each other.
// It selects ranges of cells, whole rows (their indicators), whole columns
// (a column title clicked with Ctrl or Shift) and everything (the corner or
// Ctrl+A); a plain click on a column title shows the rows sorted by that
// column, a second click the other way.
#pragma once

#include <QTableView>

#include "platform/qt/data_source.h"

namespace qv {

class TDBGrid : public QTableView {
  Q_OBJECT

 public:
  explicit TDBGrid(QWidget* parent = nullptr);

  // Shows `source` (not owned; nullptr shows nothing).
  void SetDataSource(TDataSource* source);

 protected:
  // Ctrl or Shift on a column title selects the column instead of sorting.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FitColumns();
  void ShowCurrentRow(int row);

  TDataSource* source_ = nullptr;
  QMetaObject::Connection reset_connection_;
  QMetaObject::Connection row_connection_;
};

}  // namespace qv
