// Text table printing of result grids.
#include "app/cli/grid_printer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace qv::app {
namespace {

// The items are the cells row by row, titles first, and rows counts the title row too: six items
// in 2 columns and 3 rows are a header and two records.
struct GridCase {
  const char* name;
  std::vector<std::string> items;
  int cols;
  int rows;
  const char* printed;
};
// GoogleTest finds this by the argument's type and then shows the case by name instead of dumping
// the struct's bytes.
void PrintTo(const GridCase& c, std::ostream* os) {
  *os << c.name;
}

class PrintGridTest : public ::testing::TestWithParam<GridCase> {};

TEST_P(PrintGridTest, PrintsHeaderRuleAndRows) {
  const GridCase& c = GetParam();
  TStrGrid grid;
  for (const auto& item : c.items) grid.Add(item);
  grid.ColCount = c.cols;
  grid.RowCount = c.rows;
  std::ostringstream out;
  PrintGrid(grid, out);
  EXPECT_EQ(out.str(), c.printed);
}

// In the first case Farah makes the name column 5 wide, and two blanks separate it from the next.
// The last column is not padded, so 42 ends its line though the rule there is 3 long. An empty
// title still gets a rule of one dash.
INSTANTIATE_TEST_SUITE_P(
    Grids, PrintGridTest,
    ::testing::Values(
        GridCase{"ColumnsPaddedToWidestCellLastNot",
                 {"name", "age", "Ann", "42", "Farah", "7"},
                 2,
                 3,
                 "name   age\n"
                 "-----  ---\n"
                 "Ann    42\n"
                 "Farah  7\n"},
        // A message grid holds "Result", the message and one item beyond
        // its single cell row; that item is not printed.
        GridCase{"MessageGridShowsOnlyItsCells",
                 {"Result", "Command finished succesfully", ""},
                 1,
                 2,
                 "Result\n"
                 "----------------------------\n"
                 "Command finished succesfully\n"},
        GridCase{"HeaderOnlyAndEmptyTitle", {"", "id"}, 2, 1, "   id\n-  --\n"},
        GridCase{
            "CountsBeyondItemsPrintEmpty", {"a", "b", "1"}, 2, 2, "a  b\n-  -\n1  \n"},
        GridCase{"NoCells", {}, 0, 0, "(no result)\n"},
        // Bytes above 127 are passed through; widths count bytes.
        GridCase{"EightBitBytesAsTheyStand", {"n", "Z\xEB"}, 1, 2, "n\n--\nZ\xEB\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrintLogTest, LinesNewestFirstAsStored) {
  TLogFile log;
  log.Add("first");
  log.Add("second");
  std::ostringstream out;
  PrintLog(log, out);
  // The expected text is built from the stored lines, so the test holds whatever Add puts around a
  // message. Index 0 is the newest line.
  EXPECT_EQ(out.str(), log.Get(0) + "\n" + log.Get(1) + "\n");
  EXPECT_NE(log.Get(0).find("second"), std::string::npos);
}

}  // namespace
}  // namespace qv::app
