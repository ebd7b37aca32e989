// Every output mode's exact bytes for one small table that holds what
// trips printers up: an empty value, a comma, double quotes, a "|" and a
// Latin-1 byte (0xEB, "e" with diaeresis), printed for a UTF-8 terminal
// and as raw bytes; then the settings the shell's dot commands change.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/cli/record_printer.h"

namespace qv::app {
namespace {

// Column names for the rows in kRows: each row there holds two values, in this order.
const std::vector<std::string> kNames = {"name", "note"};
// "Zo\xEB" is three letters but four bytes once it is turned into UTF-8, so it shows whether a
// mode pads by letters or by bytes.
const std::vector<std::vector<std::string>> kRows = {
    {"Zo\xEB", "a, \"b\""},
    {"", "x|y"},
};

// Runs the shared table through a new printer and returns all it wrote. The calls go Begin, one
// Record per row, then End. Column widths depend on rows that come after Begin: the table's line
// under "note" is 6 wide because of a, "b".
std::string Print(OutputFormat format, bool utf8, const PrintSettings& settings = {}) {
  std::ostringstream out;
  auto printer = MakeRecordPrinter(format, out, utf8, settings);
  printer->Begin(kNames);
  for (const auto& row : kRows) printer->Record(row);
  printer->End();
  return out.str();
}

// Compares whole outputs, so padding and line ends count too. Under "name", 4 wide, the UTF-8
// "Zo\xC3\xAB" still gets one blank of padding and two of gap, the same as its raw form. Csv
// quotes the value with the comma and doubles its quotes. List escapes nothing, so the second row
// reads "|x|y". Markdown writes x\|y, which counts as 4 of the column's 6.
TEST(OutputModes, EachModePrintsTheTableExactly) {
  const struct {
    OutputFormat format;
    bool utf8;
    std::string printed;
  } cases[] = {
      {OutputFormat::kTable, true,
       "name  note\n----  ------\nZo\xC3\xAB   a, \"b\"\n      x|y\n(2 rows)\n"},
      {OutputFormat::kTable, false,
       "name  note\n----  ------\nZo\xEB   a, \"b\"\n      x|y\n(2 rows)\n"},
      {OutputFormat::kCsv, true, "name,note\nZo\xC3\xAB,\"a, \"\"b\"\"\"\n,x|y\n"},
      {OutputFormat::kCsv, false, "name,note\nZo\xEB,\"a, \"\"b\"\"\"\n,x|y\n"},
      // json is UTF-8 either way.
      {OutputFormat::kJson, false,
       "[\n  {\"name\": \"Zo\xC3\xAB\", \"note\": \"a, \\\"b\\\"\"},\n"
       "  {\"name\": \"\", \"note\": \"x|y\"}\n]\n"},
      {OutputFormat::kList, true, "name|note\nZo\xC3\xAB|a, \"b\"\n|x|y\n"},
      {OutputFormat::kList, false, "name|note\nZo\xEB|a, \"b\"\n|x|y\n"},
      {OutputFormat::kTabs, true, "name\tnote\nZo\xC3\xAB\ta, \"b\"\n\tx|y\n"},
      {OutputFormat::kLine, true,
       "name = Zo\xC3\xAB\nnote = a, \"b\"\n\nname = \nnote = x|y\n"},
      {OutputFormat::kLine, false,
       "name = Zo\xEB\nnote = a, \"b\"\n\nname = \nnote = x|y\n"},
      {OutputFormat::kMarkdown, true,
       "| name | note   |\n|------|--------|\n| Zo\xC3\xAB  | a, \"b\" |\n|      | x\\|y "
       "  |\n"},
      {OutputFormat::kMarkdown, false,
       "| name | note   |\n|------|--------|\n| Zo\xEB  | a, \"b\" |\n|      | x\\|y   "
       "|\n"},
      // box is UTF-8 either way: its frame exists only there.
      {OutputFormat::kBox, false,
       "\u250c\u2500\u2500\u2500\u2500\u2500\u2500\u252c\u2500\u2500\u2500\u2500\u2500"
       "\u2500"
       "\u2500\u2500\u2510\n"
       "\u2502 name \u2502 note   \u2502\n"
       "\u251c\u2500\u2500\u2500\u2500\u2500\u2500\u253c\u2500\u2500\u2500\u2500\u2500"
       "\u2500"
       "\u2500\u2500\u2524\n"
       "\u2502 Zo\xC3\xAB  \u2502 a, \"b\" \u2502\n"
       "\u2502      \u2502 x|y    \u2502\n"
       "\u2514\u2500\u2500\u2500\u2500\u2500\u2500\u2534\u2500\u2500\u2500\u2500\u2500"
       "\u2500"
       "\u2500\u2500\u2518\n"},
  };
  // EXPECT_EQ lets the remaining cases run after a mismatch, and the added text tells which mode
  // and encoding failed.
  for (const auto& c : cases)
    EXPECT_EQ(Print(c.format, c.utf8), c.printed)
        << FormatName(c.format) << (c.utf8 ? " utf8" : " raw");
}

// Begin gets no names and no Record follows, so even the table's row count line must stay away.
// Json is left out of the list of modes because it prints an array here.
TEST(OutputModes, AResultWithoutFieldsPrintsNothingButJsonsEmptyArray) {
  for (const char* name : {"table", "csv", "list", "line", "tabs", "markdown", "box"}) {
    OutputFormat format;
    // `format` has no value until FormatByName sets it, so a name that is not found must end the
    // test here.
    ASSERT_TRUE(FormatByName(name, format));
    std::ostringstream out;
    auto printer = MakeRecordPrinter(format, out);
    printer->Begin({});
    printer->End();
    EXPECT_EQ(out.str(), "") << name;
  }
}

// Turning headers off reaches list, csv and tabs alike, while the two separators change list
// alone.
TEST(OutputModes, SettingsChangeWhatTheyAreFor) {
  PrintSettings settings;
  settings.headers = false;
  settings.separator = " ; ";
  settings.row_separator = "\n--\n";
  // The row separator ends each record, the last one included, rather than standing only between
  // records.
  EXPECT_EQ(Print(OutputFormat::kList, false, settings),
            "Zo\xEB ; a, \"b\"\n--\n ; x|y\n--\n");
  // Csv keeps its comma and line end although both separators are set.
  EXPECT_EQ(Print(OutputFormat::kCsv, false, settings),
            "Zo\xEB,\"a, \"\"b\"\"\"\n,x|y\n");
  EXPECT_EQ(Print(OutputFormat::kTabs, false, settings), "Zo\xEB\ta, \"b\"\n\tx|y\n");

  // Widths: 2 cuts, -5 aligns right, the rest fit their values.
  PrintSettings widths;
  // One entry per column, in order; the sign gives the side and the number the width.
  widths.widths = {2, -5};
  // Cutting keeps the start of a value, also in a right-aligned column: a, "b" loses its closing
  // quote at width 5. The header is cut and aligned in the same way, and x|y gets two blanks in
  // front.
  EXPECT_EQ(Print(OutputFormat::kTable, false, widths),
            "na   note\n--  -----\nZo  a, \"b\n    \x20 x|y\n(2 rows)\n");
  // The frame follows the set widths plus a blank on each side, so its lines are 4 and 7 long.
  EXPECT_EQ(
      Print(OutputFormat::kBox, false, widths),
      "\u250c\u2500\u2500\u2500\u2500\u252c\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
      "\u2510\n"
      "\u2502 na \u2502  note \u2502\n"
      "\u251c\u2500\u2500\u2500\u2500\u253c\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
      "\u2524\n"
      "\u2502 Zo \u2502 a, \"b \u2502\n"
      "\u2502    \u2502   x|y \u2502\n"
      "\u2514\u2500\u2500\u2500\u2500\u2534\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
      "\u2518\n");
}

// A null is told by its kind, not by its empty text. Json ignores null_text and writes a bare
// null.
TEST(OutputModes, NullValuesPrintAsTheNullTextAndJsonNull) {
  PrintSettings settings;
  settings.null_text = "(null)";
  // One kind for each value of the record, in the same order; kInteger is what leaves the 7
  // without quotes in json.
  const std::vector<CellKind> kinds = {CellKind::kNull, CellKind::kInteger};
  for (const OutputFormat format : {OutputFormat::kCsv, OutputFormat::kJson,
                                    OutputFormat::kList, OutputFormat::kTable}) {
    std::ostringstream out;
    auto printer = MakeRecordPrinter(format, out, false, settings);
    printer->Begin({"a", "b"});
    printer->RecordTyped({"", "7"}, kinds);
    printer->End();
    // The null text counts towards the width: "(null)" makes column "a" 6 wide in the table. A
    // single record is counted as "1 row".
    const char* expected =
        format == OutputFormat::kJson   ? "[\n  {\"a\": null, \"b\": 7}\n]\n"
        : format == OutputFormat::kCsv  ? "a,b\n(null),7\n"
        : format == OutputFormat::kList ? "a|b\n(null)|7\n"
                                        : "a       b\n------  -\n(null)  7\n(1 row)\n";
    EXPECT_EQ(out.str(), expected) << FormatName(format);
  }
}

}  // namespace
}  // namespace qv::app
