/*
 * Turns result cells into text in two separate ways. SelectionAsTsv works from the view's
 * selection model and stays in QString, giving only what is selected. ResultAsCsv ignores the
 * selection and reads titles and rows straight from the data source, changing the cells to UTF-8
 * bytes before WriteCsvRow gets them.
 */
#include "app/workbench/result_copy.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>
#include <set>
#include <sstream>
#include <vector>

#include "app/common/csv_writer.h"
#include "platform/latin1_utf8.h"
#include "platform/qt/data_source.h"

namespace qv::app {
namespace {

QString TsvField(const QString& value) {
  if (!value.contains('\t') && !value.contains('\n') && !value.contains('\r') &&
      !value.contains('"'))
    return value;
  QString quoted = value;
  // Inner quotes are doubled before the outer ones go on, so a"b becomes "a""b".
  quoted.replace("\"", "\"\"");
  return "\"" + quoted + "\"";
}

}  // namespace

QString SelectionAsTsv(const QTableView& grid, bool titles) {
  const QItemSelectionModel* selection = grid.selectionModel();
  const QAbstractItemModel* model = grid.model();
  if (!selection || !model) return QString();
  const QModelIndexList cells = selection->selectedIndexes();
  if (cells.isEmpty()) return QString();
  // Ordered sets put lines and fields in ascending model order, whatever order the cells were
  // picked in. With (0,0) and (1,2) selected, rows are {0,1} and columns {0,2}: each line has two
  // fields, one of them empty, and column 1 is left out.
  std::set<int> rows;
  std::set<int> columns;
  std::set<std::pair<int, int>> chosen;
  for (const QModelIndex& cell : cells) {
    rows.insert(cell.row());
    columns.insert(cell.column());
    chosen.insert({cell.row(), cell.column()});
  }
  QString text;
  auto add_line = [&text](const QStringList& fields) {
    text += fields.join('\t');
    text += '\n';
  };
  if (titles) {
    QStringList fields;
    for (int column : columns)
      fields << TsvField(model->headerData(column, Qt::Horizontal).toString());
    add_line(fields);
  }
  for (int row : rows) {
    QStringList fields;
    for (int column : columns) {
      fields << (chosen.count({row, column})
                     ? TsvField(model->data(model->index(row, column)).toString())
                     : QString());
    }
    add_line(fields);
  }
  return text;
}

bool WholeRowsSelected(const QTableView& grid) {
  const QItemSelectionModel* selection = grid.selectionModel();
  // all_of is true for an empty list, so an empty selection has to be turned away first.
  if (!selection || !selection->hasSelection()) return false;
  const QModelIndexList cells = selection->selectedIndexes();
  return std::all_of(cells.begin(), cells.end(), [selection](const QModelIndex& cell) {
    return selection->isRowSelected(cell.row(), QModelIndex());
  });
}

namespace {

// A file for other programs is UTF-8, as the runner prints CSV for a UTF-8
// terminal: every byte above 127 becomes the UTF-8 of its Latin-1 letter.
std::vector<std::string> AsUtf8(std::vector<std::string> cells) {
  for (std::string& cell : cells) cell = Latin1ToUtf8(cell);
  return cells;
}

}  // namespace

std::string ResultAsCsv(const TDataSource& source) {
  std::ostringstream out;
  const int columns = source.columnCount();
  // Without columns not even a title line is written; with columns but no rows the titles stand
  // alone.
  if (columns == 0) return std::string();
  std::vector<std::string> titles;
  for (int c = 0; c < columns; ++c) titles.push_back(source.ColumnTitle(c));
  WriteCsvRow(out, AsUtf8(std::move(titles)));
  for (int r = 0; r < source.rowCount(); ++r)
    WriteCsvRow(out, AsUtf8(source.RowValues(r)));
  return out.str();
}

}  // namespace qv::app
