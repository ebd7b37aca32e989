// SELECT: projection, the 500-record-block limit, ORDER BY, AS, and the
// failures that end a statement with a message grid. No case may write a
// file.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/messages.h"

namespace qv {
namespace {

using testing::Items;
using testing::PeopleTable;
using testing::TableText;
using Rows = std::vector<std::vector<std::string>>;

// The grid items of a result table: the rows flattened, titles first.
std::vector<std::string> Cells(const Rows& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.insert(out.end(), row.begin(), row.end());
  return out;
}

// One column and two rows, yet three items: the title, the message and an empty string that
// follows them. The item count is therefore not ColCount times RowCount for a message grid, and
// the failure tests check all three.
std::vector<std::string> MessageGrid(const std::string& message) {
  return {"Result", message, ""};
}

// Run sends a whole script through the runner and gives back the script's grid. Statement below
// runs one statement in a grid of its own, for tests that read RecordCounter, TableFile or the
// cells of that grid. Both work in the folder db_ and report to log_.
class ExecSelectTest : public testing::EngineTest {
 protected:
  // Runs the one statement of `sql` in a statement grid, as the script
  // runner does, so that the grid's working state can be looked at.
  std::unique_ptr<TStrGrid> Statement(const std::string& sql) {
    // An error left in the log becomes the result of a later statement, as
    // AnEarlierErrorOfTheRunBecomesTheResult shows. Clearing it here keeps several calls within
    // one test independent.
    log_.LastError.clear();
    tSqlParser script;
    script.Parse(sql);
    auto grid = std::make_unique<TStrGrid>();
    grid->DataBasePath = db_.Path();
    // Only the first statement is taken, so anything in `sql` after a semicolon is not run.
    grid->Parser.Assign(*script.Statement(0));
    grid->RunStatement();
    return grid;
  }

  // Compares the end of each log entry, so an entry may carry other text before the message. The
  // size test has to come first: size() is unsigned, and the subtraction would wrap for an entry
  // shorter than `text`. An empty `text` matches any entry, so callers must not pass one.
  bool LogHas(const std::string& text) const {
    for (int i = 0; i < log_.Count(); ++i)
      if (log_.Get(i).size() >= text.size() &&
          log_.Get(i).compare(log_.Get(i).size() - text.size(), text.size(), text) == 0)
        return true;
    return false;
  }
};

TEST_F(ExecSelectTest, WorkedExample) {
  struct Case {
    std::string sql;
    Rows result;
  };
  // Names in the select list match fields with case ignored, and AS replaces the titles only. The
  // DESC case expects the ages as 17, 30, 42, which is ascending order. The last case matches no
  // record and still has its title row.
  const std::vector<Case> cases = {
      {"SELECT * FROM people",
       {{"id", "name", "age"},
        {"0", "Ann", "42"},
        {"1", "bob", "17"},
        {"2", "Cy", "30"}}},
      {"SELECT name,age FROM people WHERE age > 20 ORDER BY name",
       {{"name", "age"}, {"Ann", "42"}, {"Cy", "30"}}},
      {"SELECT name FROM people ORDER BY name", {{"name"}, {"Ann"}, {"bob"}, {"Cy"}}},
      {"SELECT * FROM people ORDER BY age DESC",
       {{"id", "name", "age"},
        {"1", "bob", "17"},
        {"2", "Cy", "30"},
        {"0", "Ann", "42"}}},
      {"SELECT NAME, ID FROM people AS who, num",
       {{"who", "num"}, {"Ann", "0"}, {"bob", "1"}, {"Cy", "2"}}},
      {"SELECT name FROM people WHERE age > 50", {{"name"}}},
  };
  for (const Case& c : cases) {
    db_.Write("people.xml", PeopleTable());
    auto grid = Run(c.sql);
    EXPECT_EQ(Items(*grid), Cells(c.result)) << c.sql;
    // Cells flattens the rows, so equal items alone would not tell a 2 by 3 grid from a 3 by 2
    // one. RowCount includes the title row: the case without a match expects 1, not 0.
    EXPECT_EQ(grid->ColCount, static_cast<int>(c.result[0].size())) << c.sql;
    EXPECT_EQ(grid->RowCount, static_cast<int>(c.result.size())) << c.sql;
    EXPECT_EQ(NewestLogText(), msg::kSuccess) << c.sql;
    EXPECT_EQ(log_.LastError, "") << c.sql;
    // The folder listing proves that a SELECT leaves no backup or working file beside the table.
    EXPECT_EQ(db_.Entries(), std::vector<std::string>{"people.xml"}) << c.sql;
    EXPECT_EQ(db_.Read("people.xml"), PeopleTable()) << c.sql;
  }
}

TEST_F(ExecSelectTest, StopsAfterThe500thRecordBlock) {
  Rows records;
  // Each record holds its own number, and row 0 holds the title, so grid row n must show n. That
  // makes a skipped or doubled record visible.
  for (int n = 1; n <= 600; ++n) records.push_back({std::to_string(n)});
  db_.Write("big.xml", TableText(R"(<table fields="num" types="integer">)", records));

  auto all = Statement("SELECT num FROM big");
  EXPECT_EQ(all->RecordCounter, 500);
  ASSERT_EQ(all->RowCount, 501);
  EXPECT_EQ(all->Cell(0, 1), "1");
  EXPECT_EQ(all->Cell(0, 500), "500");
  EXPECT_EQ(all->Count(), 501);

  // The limit counts the blocks read, not the rows that match. Records 501 to 600 would satisfy
  // the WHERE but are never reached, so only the title is left, and the statement still counts as
  // a success.
  auto late = Statement("SELECT num FROM big WHERE num > 500");
  EXPECT_EQ(late->RecordCounter, 500);
  EXPECT_EQ(Items(*late), std::vector<std::string>{"num"});
  EXPECT_EQ(late->RowCount, 1);
  EXPECT_EQ(NewestLogText(), msg::kSuccess);
}

// A line that looks like a header, after the first one, changes nothing:
// neither a stray one between blocks nor a stored value holding "<table"
// in a block past the 500th (which used to make the columns anew).
TEST_F(ExecSelectTest, OnlyTheFirstHeaderLineCounts) {
  const std::string header = R"(<table fields="num" types="integer">)";
  const std::string other = R"(<table fields="a,b" types="string,string">)";
  Rows records;
  for (int n = 1; n <= 600; ++n) records.push_back({std::to_string(n)});
  // Index 549 is the 550th record, beyond the last block a SELECT reads.
  records[549] = {other};
  std::string stray = TableText(header, {{"1"}, {"2"}});
  // find stops at the first record block, so the stray line lands ahead of both records. They must
  // still be read under the real header.
  stray.insert(stray.find("	<record>"), other + "\r\n");
  struct Case {
    std::string table;
    int rows;  // data rows
  };
  for (const Case& c : {Case{TableText(header, records), 500}, Case{stray, 2}}) {
    db_.Write("t.xml", c.table);
    auto grid = Statement("SELECT * FROM t");
    // Taking the second header would give the two columns a and b instead of one.
    EXPECT_EQ(grid->ColCount, 1);
    ASSERT_EQ(grid->RowCount, c.rows + 1);
    EXPECT_EQ(grid->Cell(0, 0), "num");
    EXPECT_EQ(grid->Cell(0, c.rows), std::to_string(c.rows));
    EXPECT_EQ(grid->Count(), c.rows + 1);
    EXPECT_EQ(NewestLogText(), msg::kSuccess);
  }
}

TEST_F(ExecSelectTest, ResultShapes) {
  struct Case {
    std::string table;  // written as t.xml
    std::string sql;
    Rows result;
  };
  const std::string people = PeopleTable();
  // A title is spelled as the table's header spells the field, not as the statement does: Name in
  // the query comes back as name. An AS list shorter than the columns renames the first ones and
  // leaves the rest.
  const std::vector<Case> cases = {
      {people, "SELECT id,id FROM t", {{"id", "id"}, {"0", "0"}, {"1", "1"}, {"2", "2"}}},
      {people, "SELECT Name FROM t", {{"name"}, {"Ann"}, {"bob"}, {"Cy"}}},
      {people,
       "SELECT * FROM t ORDER BY NAME",
       {{"id", "name", "age"},
        {"0", "Ann", "42"},
        {"1", "bob", "17"},
        {"2", "Cy", "30"}}},
      {people,
       "SELECT age, name FROM t ORDER BY name",
       {{"age", "name"}, {"42", "Ann"}, {"17", "bob"}, {"30", "Cy"}}},
      {people,
       "SELECT * FROM t AS who",
       {{"who", "name", "age"},
        {"0", "Ann", "42"},
        {"1", "bob", "17"},
        {"2", "Cy", "30"}}},
      // Surplus titles are ignored.
      {people,
       "SELECT name FROM t AS who, num, extra",
       {{"who"}, {"Ann"}, {"bob"}, {"Cy"}}},
      // The sort column is found by its title before AS renames it.
      {people,
       "SELECT name FROM t ORDER BY name AS who",
       {{"who"}, {"Ann"}, {"bob"}, {"Cy"}}},
      // Of two fields that share a name ignoring case, the later is taken.
      {TableText(R"(<table fields="a1,A1" types="string,string">)", {{"x", "y"}}),
       "SELECT a1 FROM t",
       {{"A1"}, {"y"}}},
      // Every listing of the name, in any case, takes the last such field.
      {TableText(R"(<table fields="a,b,A" types="string,string,string">)",
                 {{"x", "y", "z"}}),
       "SELECT b,a,A FROM t",
       {{"b", "A", "A"}, {"y", "z", "z"}}},
      {TableText(R"(<table fields="id,name" types="autoinc,string">)", {}),
       "SELECT * FROM t",
       {{"id", "name"}}},
  };
  for (const Case& c : cases) {
    db_.Write("t.xml", c.table);
    auto grid = Run(c.sql);
    EXPECT_EQ(Items(*grid), Cells(c.result)) << c.sql;
    EXPECT_EQ(grid->ColCount, static_cast<int>(c.result[0].size())) << c.sql;
    EXPECT_EQ(grid->RowCount, static_cast<int>(c.result.size())) << c.sql;
    EXPECT_EQ(log_.LastError, "") << c.sql;
  }
}

TEST_F(ExecSelectTest, EmptyTableFileGivesAnEmptyResult) {
  // The file exists but has no header line, so there are no columns and not even a title row. This
  // is a success, unlike a missing file, which ends in a message grid.
  db_.Write("t.xml", "");
  auto grid = Run("SELECT * FROM t");
  EXPECT_EQ(grid->Count(), 0);
  EXPECT_EQ(grid->ColCount, 0);
  EXPECT_EQ(grid->RowCount, 0);
  EXPECT_EQ(NewestLogText(), msg::kSuccess);
}

TEST_F(ExecSelectTest, SortOrderByColumnType) {
  struct Case {
    std::string type;
    std::vector<std::string> keys;  // in file order
    std::vector<std::string> sorted;
  };
  // Enough equal rows that an unstable sort would reorder them.
  std::vector<std::string> floats;
  // The values fall from 40.5 to 1.5, so a sort by value would turn them round. Expecting them
  // unchanged shows that rows of a Float column compare as equal.
  for (int i = 40; i > 0; --i) floats.push_back(std::to_string(i) + ".5");
  // Integers sort by value but are shown as stored: 0x10 counts as 16 and follows 10, and " 7"
  // keeps its blank. Byte E9 comes last among the strings only because bytes compare unsigned; as
  // a signed char it would be negative and come first. Like Float, datetime and boolean columns
  // stay in file order.
  const std::vector<Case> cases = {
      {"integer", {"10", "9", "-3", "0x10", " 7"}, {"-3", " 7", "9", "10", "0x10"}},
      {"autoinc", {"2", "1", "0"}, {"0", "1", "2"}},
      // Case ignored, unsigned bytes, the shorter text first, equal rows
      // in file order.
      {"string", {"b", "\xE9", "B", "ab", "a"}, {"a", "ab", "b", "B", "\xE9"}},
      {"Float", floats, floats},
      {"datetime", {"2024-02-01", "2023-01-01"}, {"2024-02-01", "2023-01-01"}},
      {"boolean", {"true", "false"}, {"true", "false"}},
  };
  for (const Case& c : cases) {
    Rows records;
    for (const std::string& k : c.keys) records.push_back({k});
    db_.Write("t.xml",
              TableText("<table fields=\"k\" types=\"" + c.type + "\">", records));
    auto grid = Run("SELECT k FROM t ORDER BY k");
    Rows expected = {{"k"}};
    for (const std::string& k : c.sorted) expected.push_back({k});
    EXPECT_EQ(Items(*grid), Cells(expected)) << c.type;
    EXPECT_EQ(log_.LastError, "") << c.type;
  }
}

TEST_F(ExecSelectTest, FailuresEndWithTheMessageGridOfTheLastError) {
  struct Case {
    std::string table;  // written as t.xml; empty: no table file
    std::string sql;
    std::string message;      // the last error
    std::string also_logged;  // an earlier report, when there is one
  };
  const std::string people = PeopleTable();
  // The grid shows the last error, which need not be the first one reported: "SELECT name,nick"
  // logs kInSelect and then ends with kUnknownWord. Where that happens, the fourth value names the
  // earlier report.
  const std::vector<Case> cases = {
      {"", "SELECT * FROM t", msg::kUnknownWord, ""},
      {TableText(R"(<table fields="id" types="autoinc" lastid="x">)", {{"0"}}),
       "SELECT * FROM t", msg::kUnknownWord, ""},
      {people, "SELECT name,nick FROM t", msg::kUnknownWord, msg::kInSelect},
      {people, "SELECT nick,name FROM t WHERE age > 50", msg::kInSelect, ""},
      {people, "SELECT DISTINCT name FROM t", msg::kUnknownWord, msg::kInSelect},
      {people, "SELECT * FROM t WHERE nick = 'x'", msg::kUnknownWord,
       msg::kUnknownWhereField},
      {people, "SELECT * FROM t WHERE age > 'x'", msg::kInWhere, ""},
      {people, "SELECT * FROM t ORDER BY", msg::kMissedOrderParam, ""},
      {people, "SELECT name FROM t ORDER BY age", msg::kBadOrderParam, ""},
      {TableText(R"(<table fields="id,name" types="autoinc">)", {{"0", "a"}, {"1", "b"}}),
       "SELECT * FROM t ORDER BY name", msg::kUnknownWord, ""},
      // Bad values make the comparer inconsistent; the sort still ends.
      {TableText(R"(<table fields="n" types="integer">)",
                 {{"5"}, {"x"}, {"3"}, {""}, {"1"}, {"x"}, {"0"}, {"1.5"}, {"2"}}),
       "SELECT * FROM t ORDER BY n", msg::kDataType, ""},
      {TableText(R"(<table fields="id,name" types="autoinc,text">)",
                 {{"0", "a"}, {"1", "b"}}),
       "SELECT * FROM t ORDER BY name", msg::kUnknownOrderType, ""},
      {people, "SELECT * FROM t AS", msg::kUnknownWord, ""},
  };
  for (const Case& c : cases) {
    // The table of the case before must go, or a case without a table file would find it. Removing
    // a file that is not there is no error. The path is joined by plain concatenation, so Path()
    // has to end in a separator.
    std::filesystem::remove(db_.Path() + "t.xml");
    if (!c.table.empty()) db_.Write("t.xml", c.table);
    // LogHas searches the whole log, so entries of an earlier case could satisfy the check for
    // also_logged or break the one for kSuccess.
    log_.Clear();
    auto grid = Run(c.sql);
    EXPECT_EQ(Items(*grid), MessageGrid(c.message)) << c.sql;
    EXPECT_EQ(grid->ColCount, 1) << c.sql;
    EXPECT_EQ(grid->RowCount, 2) << c.sql;
    EXPECT_EQ(log_.LastError, c.message) << c.sql;
    if (!c.also_logged.empty()) {
      EXPECT_TRUE(LogHas(c.also_logged)) << c.sql;
    }
    EXPECT_FALSE(LogHas(msg::kSuccess)) << c.sql;
    if (!c.table.empty()) {
      EXPECT_EQ(db_.Read("t.xml"), c.table) << c.sql;
    }
    EXPECT_FALSE(db_.Exists("t.xml.bak")) << c.sql;
  }
}

TEST_F(ExecSelectTest, TableFileThatCannotBeRead) {
  // A folder that bears the table's name stands for a table that is there but cannot be read as a
  // file. The result is the same message as for a missing table.
  std::filesystem::create_directory(db_.Path() + "t.xml");
  auto grid = Run("SELECT * FROM t");
  EXPECT_EQ(Items(*grid), MessageGrid(msg::kUnknownWord));
}

TEST_F(ExecSelectTest, TableLookup) {
  db_.Write("PERSON.XML", PeopleTable());
  // The name matches with case ignored, extension included, and TableFile keeps the spelling found
  // on disk.
  auto person = Statement("select * from Person");
  EXPECT_EQ(person->TableFile, "PERSON.XML");
  EXPECT_EQ(person->RowCount, 4);

  // Without FROM the token after "no position" is token 0.
  db_.Write("SELECT.xml", TableText(R"(<table fields="x" types="string">)", {{"v"}}));
  // Token 0 is the word SELECT itself, so the table read is SELECT.xml.
  auto bare = Statement("SELECT *");
  EXPECT_EQ(bare->TableFile, "SELECT.xml");
  EXPECT_EQ(Items(*bare), (std::vector<std::string>{"x", "v"}));
}

TEST_F(ExecSelectTest, OnlyTheFirstOrderByOfAScriptSorts) {
  db_.Write("people.xml", PeopleTable());
  const std::string by_age = "SELECT name,age FROM people ORDER BY age";
  // By age the rows run 17, 30, 42, in the file 42, 17, 30, so the two expectations cannot be
  // mistaken for each other.
  const Rows sorted = {{"name", "age"}, {"bob", "17"}, {"Cy", "30"}, {"Ann", "42"}};
  const Rows file_order = {{"name", "age"}, {"Ann", "42"}, {"bob", "17"}, {"Cy", "30"}};
  EXPECT_EQ(Items(*Run(by_age)), Cells(sorted));
  // The script grid shows the second statement's result.
  EXPECT_EQ(Items(*Run(by_age + "; " + by_age)), Cells(file_order));
  EXPECT_EQ(log_.LastError, "");
}

TEST_F(ExecSelectTest, AnEarlierErrorOfTheRunBecomesTheResult) {
  db_.Write("people.xml", PeopleTable());
  auto grid = Run("foo bar; SELECT * FROM people");
  // The script grid has one message for each statement. The SELECT would succeed alone, but the
  // error of "foo bar" is still the last error of the run and takes the place of its result.
  EXPECT_EQ(Items(*grid), (std::vector<std::string>{"Result", msg::kUnknownWord,
                                                    msg::kUnknownWord, ""}));
}

TEST_F(ExecSelectTest, ColumnListsBeyond256) {
  std::string fields, names;
  std::vector<std::string> record;
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i);
    fields += (i ? "," : "") + ("f" + n);
    // Each name is put in front of those before it, so the list runs from f299 down to f0, the
    // reverse of the field order.
    names = (i ? "f" + n + "," : "f" + n) + names;
    record.push_back("v" + n);
  }
  // One type for 300 fields is enough here because nothing sorts by them. ORDER BY on a field
  // without a type fails, as a case in the failure test shows.
  db_.Write("wide.xml",
            TableText("<table fields=\"" + fields + "\" types=\"string\">", {record}));

  // An index kept in one byte would wrap, 299 to 43 and 256 to 0, and both title and value would
  // show the wrong field.
  EXPECT_EQ(Items(*Run("SELECT f299,f256,f0 FROM wide")),
            Cells({{"f299", "f256", "f0"}, {"v299", "v256", "v0"}}));

  auto all = Run("SELECT " + names + " FROM wide");
  ASSERT_EQ(all->ColCount, 300);
  EXPECT_EQ(all->Cell(0, 0), "f299");
  EXPECT_EQ(all->Cell(299, 1), "v0");
  // In the reversed list column c shows field 299 - c, so column 43 holds field 256, the first
  // index that does not fit in a byte.
  EXPECT_EQ(all->Cell(43, 1), "v256");
}

}  // namespace
}  // namespace qv
