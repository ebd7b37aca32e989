// Prints a result grid as a plain text table for a terminal: the header
// row, a rule of dashes, then the data rows, each column padded to its
// widest cell. Cells are 8-bit text and are printed byte for byte; widths
// count bytes.
#pragma once

#include <ostream>

#include "engine/log_file.h"
#include "engine/str_grid.h"

namespace qv::app {

// Rows 0 to RowCount - 1 and columns 0 to ColCount - 1 of `grid`. A grid
// without rows or columns prints "(no result)". A cell that the grid's
// counts name but its items lack prints as empty.
void PrintGrid(const TStrGrid& grid, std::ostream& out);

// The log's lines as they stand, newest first, one per line.
void PrintLog(const TLogFile& log, std::ostream& out);

}  // namespace qv::app
