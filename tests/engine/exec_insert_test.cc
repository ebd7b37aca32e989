// INSERT, run through the script runner.
#include <gtest/gtest.h>

#include "engine/engine_fixture.h"
#include "engine/messages.h"

namespace qv {
namespace {

using testing::Items;
using testing::TableText;
using Strings = std::vector<std::string>;
using Records = std::vector<std::vector<std::string>>;

class InsertTest : public testing::EngineTest {};

TEST_F(InsertTest, CreateAndInsertsWriteTheTableByteForByte) {
  auto grid =
      Run("CREATE TABLE people (id INT AUTO_INCREMENT, name TEXT, city TEXT);\n"
          "INSERT INTO people (name, city) VALUES ('Ann', 'Oslo');\n"
          "insert into people (name, city) values ('Bob', 'New York');\n");
  EXPECT_EQ(Items(*grid), (Strings{"Result", msg::kSuccess, "0", "1", ""}));
  EXPECT_EQ(grid->TableFile, "people.xml");
  EXPECT_EQ(grid->BackupFile, "people.xml.bak");
  const std::string two_records = TableText(
      R"(<table fields="id,name,city" types="autoinc,string,string" lastid="1">)",
      {{"0", "Ann", "Oslo"}, {"1", "Bob", "New York"}});
  EXPECT_EQ(db_.Read("people.xml"), two_records);
  // The backup holds the table as it was before the last change.
  EXPECT_EQ(
      db_.Read("people.xml.bak"),
      TableText(
          R"(<table fields="id,name,city" types="autoinc,string,string" lastid="0">)",
          {{"0", "Ann", "Oslo"}}));

  EXPECT_EQ(Message("INSERT INTO people (city) VALUES (Rome)"), "2");
  EXPECT_EQ(db_.Read("people.xml.bak"), two_records);
  EXPECT_EQ(log_.LastError, "");
}

TEST_F(InsertTest, ValuesGoToTheirFields) {
  const std::string header = R"(<table fields="aa,bb,cc" types="string,string,integer">)";
  const std::string empty = TableText(header, {});
  struct Case {
    const char* script;
    std::vector<std::string> record;
    const char* message;
  };
  const Case cases[] = {
      {"INSERT INTO t VALUES ('Ann', \"Ann\", Ann)",
       {"Ann", "Ann", "Ann"},
       msg::kSuccess},
      {"INSERT INTO t VALUES ('', 'New York', 7)", {"", "New York", "7"}, msg::kSuccess},
      {"INSERT INTO t VALUES (1,,3)", {"1", "", "3"}, msg::kSuccess},
      // A comma always separates values, also inside quotes.
      {"INSERT INTO t VALUES ('a,b', 'c')", {"a", "b", "c"}, msg::kSuccess},
      // Values are stored as they stand.
      {"INSERT INTO t VALUES (\"a<b\", 1, 2)", {"a<b", "1", "2"}, msg::kSuccess},
      // Listed columns match fields with a-z case ignored; an unknown column
      // and values beyond the list go to the first field, the last one kept.
      {"INSERT INTO t (CC, Bb) VALUES (5, 'x')", {"", "x", "5"}, msg::kSuccess},
      {"INSERT INTO t (bb, zz) VALUES (1, 2)", {"2", "1", ""}, msg::kSuccess},
      {"INSERT INTO t (aa) VALUES (1, 2, 3)", {"3", "", ""}, msg::kSuccess},
      // Missing values or tokens: the record is still written.
      {"INSERT INTO t VALUES (1)", {"1", "", ""}, msg::kDefinitionOfValues},
      {"INSERT INTO t (aa)", {"", "", ""}, msg::kDefinitionOfValues},
      {"INSERT INTO t", {"", "", ""}, msg::kDefinitionOfValues},
  };
  for (const Case& c : cases) {
    db_.Write("t.xml", empty);
    EXPECT_EQ(Message(c.script), c.message) << c.script;
    EXPECT_EQ(db_.Read("t.xml"), TableText(header, {c.record})) << c.script;
    EXPECT_EQ(db_.Read("t.xml.bak"), empty) << c.script;
  }
}

TEST_F(InsertTest, TheAutoIncrementFieldTakesTheNextId) {
  const std::string header =
      R"(<table fields="id,name,age" types="autoinc,string,integer" lastid="3">)";
  const Records people = {{"0", "Ann", "42"}, {"1", "bob", "17"}, {"2", "Cy", "30"}};
  struct Case {
    const char* script;
    std::vector<std::string> record;
    const char* last_error;
  };
  const Case cases[] = {
      {"INSERT INTO people VALUES (99, 'Dan', 20)", {"3", "Dan", "20"}, ""},
      {"INSERT INTO people (name, zz) VALUES ('Dan', 20)", {"3", "Dan", ""}, ""},
      // The id is handed out, and shown, also when values are missing.
      {"INSERT INTO people VALUES ('Dan')", {"3", "", ""}, msg::kDefinitionOfValues},
  };
  for (const Case& c : cases) {
    db_.Write("people.xml", testing::PeopleTable());
    EXPECT_EQ(Message(c.script), "3") << c.script;
    EXPECT_EQ(log_.LastError, c.last_error) << c.script;
    Records expected = people;
    expected.push_back(c.record);
    EXPECT_EQ(db_.Read("people.xml"), TableText(header, expected)) << c.script;
  }
}

TEST_F(InsertTest, AnAutoincTableWithoutLastidHandsOutMinusOne) {
  const std::string header = R"(<table fields="id,name" types="autoinc,string">)";
  db_.Write("t.xml", TableText(header, {}));
  EXPECT_EQ(Message("INSERT INTO t VALUES (0, Ann)"), "-1");
  EXPECT_EQ(db_.Read("t.xml"), TableText(header, {{"-1", "Ann"}}));
}

TEST_F(InsertTest, FailuresChangeNoTable) {
  EXPECT_EQ(Message("INSERT INTO nowhere VALUES (1)"), msg::kFindingTable);
  EXPECT_EQ(db_.Entries(), Strings{});

  // A failure inside the pass is reported as such, not as the new id.
  const std::string broken = TableText(
      R"(<table fields="id,name" types="autoinc,string" lastid="x">)", {{"0", "Ann"}});
  db_.Write("t.xml", broken);
  auto grid = Run("INSERT INTO t VALUES (0, Bob)");
  EXPECT_EQ(Items(*grid), (Strings{"Result", msg::kFindingTable, ""}));
  EXPECT_EQ(grid->BackupFile, "t.xml.bak");
  EXPECT_EQ(db_.Read("t.xml"), broken);
  EXPECT_EQ(db_.Read("t.xml.bak"), broken);

  // With the largest id handed out there is no next one: the insert fails
  // rather than wrapping to a negative id, while the table stays readable.
  const std::string full =
      TableText(R"(<table fields="id,name" types="autoinc,string" lastid="2147483647">)",
                {{"2147483647", "Ann"}});
  db_.Write("t.xml", full);
  EXPECT_EQ(Message("INSERT INTO t VALUES (0, Bob)"), msg::kFindingTable);
  EXPECT_EQ(db_.Read("t.xml"), full);
  auto select = Run("SELECT name FROM t");
  EXPECT_EQ(Items(*select), (Strings{"name", "Ann"}));
}

TEST_F(InsertTest, AnEarlierErrorOfTheRunIsTheResultOfALaterInsert) {
  const std::string header = R"(<table fields="aa" types="string">)";
  db_.Write("t.xml", TableText(header, {}));
  auto grid = Run("foo; INSERT INTO t VALUES (1)");
  EXPECT_EQ(Items(*grid), (Strings{"Result", msg::kUnknownWord, msg::kUnknownWord, ""}));
  EXPECT_EQ(db_.Read("t.xml"), TableText(header, {{"1"}}));
}

TEST_F(InsertTest, ALineBreakInAValueCannotSplitTheRecord) {
  const std::string header = R"(<table fields="name,city" types="string,string">)";
  db_.Write("people.xml", TableText(header, {}));
  EXPECT_EQ(Message("INSERT INTO people VALUES (\"Ann\r\nLee\", 'Oslo')"), msg::kSuccess);
  EXPECT_EQ(db_.Read("people.xml"), TableText(header, {{"Ann  Lee", "Oslo"}}));
}

TEST_F(InsertTest, StoredTableTagsAreNoHeaderOrClosingLine) {
  // Values end at their first "<" when read back, but they are stored as
  // typed; the next insert must still find the real header and closing line.
  const std::string header =
      R"(<table fields="id,name" types="autoinc,string" lastid="-1">)";
  db_.Write("pp.xml", TableText(header, {}));
  // A double-quoted token is never cut, so blanks end it before ")".
  auto grid =
      Run("INSERT INTO pp VALUES (0, \"<table fields=x>\" ) ;"
          "INSERT INTO pp VALUES (0, \"</table>\" ) ; INSERT INTO pp VALUES (0, Cy)");
  EXPECT_EQ(Items(*grid), (Strings{"Result", "0", "1", "2", ""}));
  EXPECT_EQ(db_.Read("pp.xml"),
            TableText(R"(<table fields="id,name" types="autoinc,string" lastid="2">)",
                      {{"0", "<table fields=x>"}, {"1", "</table>"}, {"2", "Cy"}}));
  auto select = Run("SELECT name FROM pp");
  EXPECT_EQ(Items(*select), (Strings{"name", "", "", "Cy"}));
}

TEST_F(InsertTest, ListsReachEveryFieldOfAWideTable) {
  // 300 fields, listed in reverse order, each value named after its field.
  std::string fields, columns, values;
  std::vector<std::string> record;
  for (int i = 0; i < 300; ++i) {
    fields += (i ? ",f" : "f") + std::to_string(i);
    record.push_back("x" + std::to_string(i));
  }
  for (int i = 299; i >= 0; --i) {
    columns += "f" + std::to_string(i) + (i ? ", " : "");
    values += "x" + std::to_string(i) + (i ? ", " : "");
  }
  const std::string header = "<table fields=\"" + fields + "\" types=\"\">";
  db_.Write("wide.xml", TableText(header, {}));
  EXPECT_EQ(Message("INSERT INTO wide (" + columns + ") VALUES (" + values + ")"),
            msg::kSuccess);
  EXPECT_EQ(db_.Read("wide.xml"), TableText(header, {record}));
}

}  // namespace
}  // namespace qv
