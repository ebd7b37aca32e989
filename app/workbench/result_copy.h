// Taking a result out of the window: the grid's selection as
// tab-separated text for the clipboard, and the whole result, in the rows'
// shown order, as the bytes of a CSV file written by the same writer as
// the runner's csv format.
#pragma once

#include <QString>
#include <string>

class QTableView;

namespace qv {
class TDataSource;
}

namespace qv::app {

// The selected cells of `grid` as lines of tab-separated values: one line
// per row that holds a selected cell, one field per column that does,
// empty where a cell of that row and column is not selected; with
// `titles`, a first line of the columns' titles. A value holding a tab, a
// line break or a double quote is put in double quotes, its double quotes
// doubled, as spreadsheets read it. Empty when nothing is selected.
QString SelectionAsTsv(const QTableView& grid, bool titles);

// True when the selection is made of whole rows only.
bool WholeRowsSelected(const QTableView& grid);

// The titles, then every record in the order shown, as CSV bytes in
// UTF-8: what the runner's csv format prints for a UTF-8 terminal.
std::string ResultAsCsv(const TDataSource& source);

}  // namespace qv::app
