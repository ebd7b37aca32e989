// The table, csv and json printers, fed names and rows directly.
#include "app/cli/record_printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/terminal_text.h"

namespace qv::app {
namespace {

using Rows = std::vector<std::vector<std::string>>;

struct PrintCase {
  const char* name;
  OutputFormat format;
  std::vector<std::string> names;
  Rows rows;
  std::string printed;
};
void PrintTo(const PrintCase& c, std::ostream* os) {
  *os << c.name;
}

class RecordPrinterTest : public ::testing::TestWithParam<PrintCase> {};

TEST_P(RecordPrinterTest, PrintsNamesAndRecords) {
  const PrintCase& c = GetParam();
  std::ostringstream out;
  auto printer = MakeRecordPrinter(c.format, out);
  printer->Begin(c.names);
  for (const auto& row : c.rows) printer->Record(row);
  printer->End();
  EXPECT_EQ(out.str(), c.printed);
}

std::vector<std::string_view> Views(const std::vector<std::string>& row) {
  return std::vector<std::string_view>(row.begin(), row.end());
}

// Fed as the runner feeds a result it holds in memory (views, and, to a
// printer that measures first, every record beforehand), each printer
// prints the same bytes, and prints each record as it comes: the table
// printer keeps none until the end.
TEST_P(RecordPrinterTest, TheSameFromViewsEachRecordAsItComes) {
  const PrintCase& c = GetParam();
  std::ostringstream out;
  auto printer = MakeRecordPrinter(c.format, out);
  printer->Begin(c.names);
  if (printer->MeasuresFirst())
    for (const auto& row : c.rows) printer->Measure(Views(row));
  for (size_t k = 0; k < c.rows.size(); ++k) {
    printer->RecordViews(Views(c.rows[k]));
    const std::string so_far = out.str();
    EXPECT_EQ(c.printed.compare(0, so_far.size(), so_far), 0) << "record " << k;
    // The head, its rule and the records so far, one line each.
    if (c.format == OutputFormat::kTable) {
      EXPECT_EQ(std::count(so_far.begin(), so_far.end(), '\n'), long(k + 3));
    }
  }
  printer->End();
  EXPECT_EQ(out.str(), c.printed);
}

constexpr OutputFormat kTable = OutputFormat::kTable;
constexpr OutputFormat kCsv = OutputFormat::kCsv;
constexpr OutputFormat kJson = OutputFormat::kJson;

INSTANTIATE_TEST_SUITE_P(
    Table, RecordPrinterTest,
    ::testing::Values(
        PrintCase{"ColumnsPaddedToWidestCellLastNot",
                  kTable,
                  {"name", "age"},
                  {{"Ann", "42"}, {"Farah", "7"}},
                  "name   age\n"
                  "-----  ---\n"
                  "Ann    42\n"
                  "Farah  7\n"
                  "(2 rows)\n"},
        PrintCase{"OneRow",
                  kTable,
                  {"Result"},
                  {{"Command finished succesfully"}},
                  "Result\n"
                  "----------------------------\n"
                  "Command finished succesfully\n"
                  "(1 row)\n"},
        PrintCase{
            "HeaderWithoutRecords", kTable, {"id", "x"}, {}, "id  x\n--  -\n(0 rows)\n"},
        // An empty cell still gets its width; the rule shows under an
        // empty name.
        PrintCase{"EmptyCellsAndEmptyName",
                  kTable,
                  {"", "id"},
                  {{"", "1"}},
                  "   id\n-  --\n   1\n(1 row)\n"},
        // Widths count bytes: an 8-bit letter is one byte wide.
        PrintCase{"EightBitBytesAsTheyStand",
                  kTable,
                  {"n", "m"},
                  {{"Z\xEB", "x"}},
                  "n   m\n--  -\nZ\xEB  x\n(1 row)\n"},
        PrintCase{"NoFieldsPrintsNothing", kTable, {}, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Csv, RecordPrinterTest,
    ::testing::Values(
        PrintCase{"PlainFieldsUnquoted",
                  kCsv,
                  {"id", "name"},
                  {{"0", "Ann"}, {"1", "a b;c'd"}},
                  "id,name\n0,Ann\n1,a b;c'd\n"},
        // Quoted only for a comma, a double quote, CR or LF; quotes doubled.
        PrintCase{"QuotedOnlyWhenNeeded",
                  kCsv,
                  {"a,b", "v"},
                  {{"x,y", "say \"hi\""}, {"one\ntwo", "cr\r"}, {"", "\xE9t\xE9"}},
                  "\"a,b\",v\n"
                  "\"x,y\",\"say \"\"hi\"\"\"\n"
                  "\"one\ntwo\",\"cr\r\"\n"
                  ",\xE9t\xE9\n"},
        // A lone empty field is written "" so that its row is not an
        // empty line.
        PrintCase{"LoneEmptyFieldQuoted", kCsv, {"n"}, {{""}, {"x"}}, "n\n\"\"\nx\n"},
        PrintCase{"HeaderWithoutRecords", kCsv, {"id", "x"}, {}, "id,x\n"},
        PrintCase{"NoFieldsPrintsNothing", kCsv, {}, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Json, RecordPrinterTest,
    ::testing::Values(
        PrintCase{"ObjectPerRecordKeysInFieldOrder",
                  kJson,
                  {"name", "id"},
                  {{"Ann", "0"}, {"Cy", "2"}},
                  "[\n"
                  "  {\"name\": \"Ann\", \"id\": \"0\"},\n"
                  "  {\"name\": \"Cy\", \"id\": \"2\"}\n"
                  "]\n"},
        PrintCase{
            "EscapesQuotesBackslashesAndControls",
            kJson,
            {"k\"1"},
            {{"a\"b\\c\n\r\t\b\f\x01\x1f\x7f/"}},
            "[\n  {\"k\\\"1\": \"a\\\"b\\\\c\\n\\r\\t\\b\\f\\u0001\\u001f\x7f/\"}\n]\n"},
        // Bytes above 127 are Latin-1 letters, written in UTF-8.
        PrintCase{"Latin1BytesBecomeUtf8",
                  kJson,
                  {"n\xE4me"},
                  {{"Zo\xEB \x80\xA0\xFF"}},
                  "[\n  {\"n\xC3\xA4me\": \"Zo\xC3\xAB \xC2\x80\xC2\xA0\xC3\xBF\"}\n]\n"},
        PrintCase{"HeaderWithoutRecords", kJson, {"id"}, {}, "[]\n"},
        PrintCase{"NoFieldsPrintsAnEmptyArray", kJson, {}, {}, "[]\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Given kinds, json writes null and the numbers JSON can carry as they are;
// a value given as a number that JSON cannot read stays a string, so the
// output is always JSON. The other printers print the text.
TEST(RecordPrinterKinds, JsonWritesNumbersAndNullOnlyWhereJsonReadsThem) {
  struct Case {
    std::string value;
    CellKind kind;
    std::string json;
  };
  const std::vector<Case> cases = {
      {"42", CellKind::kInteger, "42"},       {"-7", CellKind::kInteger, "-7"},
      {"0", CellKind::kInteger, "0"},         {"2.5e-3", CellKind::kReal, "2.5e-3"},
      {"-0.5", CellKind::kReal, "-0.5"},      {"", CellKind::kNull, "null"},
      {"42", CellKind::kText, "\"42\""},      {"+5", CellKind::kInteger, "\"+5\""},
      {"007", CellKind::kInteger, "\"007\""}, {".5", CellKind::kReal, "\".5\""},
      {"1.", CellKind::kReal, "\"1.\""},      {"1e", CellKind::kReal, "\"1e\""},
      {"", CellKind::kInteger, "\"\""},       {"abc", CellKind::kReal, "\"abc\""},
  };
  for (const Case& c : cases) {
    std::ostringstream json;
    auto printer = MakeJsonPrinter(json);
    printer->Begin({"v"});
    printer->RecordTyped({c.value}, {c.kind});
    printer->End();
    EXPECT_EQ(json.str(), "[\n  {\"v\": " + c.json + "}\n]\n") << c.value;

    std::ostringstream typed, plain;
    auto text = MakeCsvPrinter(typed);
    text->Begin({"v"});
    text->RecordTyped({c.value}, {c.kind});
    text->End();
    text = MakeCsvPrinter(plain);
    text->Begin({"v"});
    text->Record({c.value});
    text->End();
    EXPECT_EQ(typed.str(), plain.str()) << c.value;
  }
}

// A value longer than a printer writes at once, of 8-bit letters and the
// characters CSV and JSON quote, printed for a UTF-8 terminal: every byte
// converted, wherever the pieces it is written in are cut, and quoted as
// a whole.
TEST(RecordPrinterLongValue, ConvertedForUtf8AsAWhole) {
  std::string value;
  while (value.size() < (size_t{5} << 18)) value += "\xE9\",x";
  const std::vector<std::string> names = {"n\xE4me", "v"};
  const Rows rows = {{value, "\xEBnd"}, {"short", value}};
  const auto print = [&](OutputFormat format, bool utf8) {
    std::ostringstream out;
    auto printer = MakeRecordPrinter(format, out, utf8);
    printer->Begin(names);
    if (printer->MeasuresFirst())
      for (const auto& row : rows) printer->Measure(Views(row));
    for (const auto& row : rows) printer->RecordViews(Views(row));
    printer->End();
    return out.str();
  };
  // Widths count 8-bit characters, and quoting looks only at ASCII: a
  // table or CSV printed for UTF-8 is the 8-bit one converted.
  for (const OutputFormat format : {OutputFormat::kTable, OutputFormat::kCsv})
    EXPECT_TRUE(print(format, true) == Latin1ToUtf8(print(format, false)));

  std::string escaped;
  for (size_t i = 0; i < value.size(); i += 4) escaped += "\xC3\xA9\\\",x";
  const std::string json =
      "[\n  {\"n\xC3\xA4me\": \"" + escaped + "\", \"v\": \"\xC3\xABnd\"},\n" +
      "  {\"n\xC3\xA4me\": \"short\", \"v\": \"" + escaped + "\"}\n]\n";
  EXPECT_TRUE(print(OutputFormat::kJson, false) == json);
}

}  // namespace
}  // namespace qv::app
