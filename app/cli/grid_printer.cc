#include "app/cli/grid_printer.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qv::app {
namespace {

const std::string kNoCell;

// Counts and items come from the engine; reading by the counts must not
// run past the items (a message grid holds one item beyond its cells).
const std::string& CellOrEmpty(const TStrGrid& grid, int col, int row) {
  const long index = col + static_cast<long>(row) * grid.ColCount;
  return index < grid.Count() ? grid.Get(static_cast<int>(index)) : kNoCell;
}

void PrintRow(const TStrGrid& grid, int row, const std::vector<size_t>& widths,
              std::ostream& out) {
  for (int col = 0; col < grid.ColCount; ++col) {
    const std::string& cell = CellOrEmpty(grid, col, row);
    out << cell;
    // The last column is not padded, so no line ends in blanks.
    if (col + 1 < grid.ColCount) out << std::string(widths[col] - cell.size() + 2, ' ');
  }
  out << '\n';
}

}  // namespace

void PrintGrid(const TStrGrid& grid, std::ostream& out) {
  if (grid.ColCount <= 0 || grid.RowCount <= 0) {
    out << "(no result)\n";
    return;
  }
  std::vector<size_t> widths(grid.ColCount, 1);
  for (int row = 0; row < grid.RowCount; ++row)
    for (int col = 0; col < grid.ColCount; ++col)
      widths[col] = std::max(widths[col], CellOrEmpty(grid, col, row).size());

  PrintRow(grid, 0, widths, out);
  for (int col = 0; col < grid.ColCount; ++col) {
    out << std::string(widths[col], '-');
    if (col + 1 < grid.ColCount) out << "  ";
  }
  out << '\n';
  for (int row = 1; row < grid.RowCount; ++row) PrintRow(grid, row, widths, out);
}

void PrintLog(const TLogFile& log, std::ostream& out) {
  for (int i = 0; i < log.Count(); ++i) out << log.Get(i) << '\n';
}

}  // namespace qv::app
