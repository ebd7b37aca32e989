// INSERT, run through the script runner.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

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
  const std::string header = R"(<table fields="aa,bb,cc" types="string,string,string">)";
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
  EXPECT_EQ(grid->BackupFile, "");
  EXPECT_EQ(db_.Read("t.xml"), broken);
  EXPECT_FALSE(db_.Exists("t.xml.bak"));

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

// The record blocks of a big table are copied as raw bytes where nothing
// in them needs the line-by-line pass, and line by line from the first
// thing that does: either way the file is what the line-by-line pass
// writes. The twist sits in an early block, in one that straddles the
// reader's views, or in the last one.
TEST_F(InsertTest, BigTablesComeOutAsTheLineByLinePassWritesThem) {
  const std::string header =
      R"(<table fields="id,name" types="autoinc,string" lastid="7999">)";
  const std::string next =
      R"(<table fields="id,name" types="autoinc,string" lastid="8000">)";
  constexpr int kRecords = 8000;  // about 600 KB: many views, three buffers
  // The table's lines, with `twist` applied to the name line of record k.
  // The table without its closing line, which each case gives.
  auto without_closing = [](std::string table) {
    table.resize(table.size() - std::string_view("</table>\r\n").size());
    return table;
  };
  auto lines = [&](const std::function<void(std::string&, std::string&)>& twist, int k) {
    testing::TableFileBuilder table(header);
    table.Reserve(kRecords * 64);
    for (int i = 0; i < kRecords; ++i)
      table.Add({std::to_string(i), "name" + std::to_string(i)});
    std::string out = without_closing(table.Text());
    const std::string line = "\t\t<field>name" + std::to_string(k) + "</field>";
    std::string name = line, end = "\r\n";
    twist(name, end);
    out.replace(out.find(line + "\r\n"), line.size() + 2, name + end);
    return out;
  };
  const std::string added =
      "\t<record>\r\n\t\t<field>8000</field>\r\n\t\t<field>Zed</field>\r\n\t</"
      "record>\r\n";
  auto as_written = [&](std::string table) {
    table.replace(table.find(header), header.size(), next);
    return table;
  };
  struct Case {
    const char* name;
    std::function<void(std::string&, std::string&)> stored;   // as stored
    std::function<void(std::string&, std::string&)> written;  // as the pass writes it
    std::string closing = "</table>\r\n";
    std::string after;  // lines after the closing line
  };
  auto none = [](std::string&, std::string&) {};
  const Case cases[] = {
      {"written layout", none, none, "</table>\r\n", ""},
      {"a stored closing tag",
       [](std::string& l, std::string&) { l = "\t\t<field></table></field>"; },
       [](std::string& l, std::string&) { l = "\t\t<field></table></field>"; },
       "</table>\r\n", ""},
      {"a stored header tag",
       [](std::string& l, std::string&) { l = "\t\t<field><TaBle x></field>"; },
       [](std::string& l, std::string&) { l = "\t\t<field><TaBle x></field>"; },
       "</table>\r\n", ""},
      {"a line ended by LF alone", [](std::string&, std::string& e) { e = "\n"; }, none,
       "</table>\r\n", ""},
      {"a line holding a lone CR", [](std::string& l, std::string&) { l += "\r"; },
       [](std::string& l, std::string&) { l += "\r"; }, "</table>\r\n", ""},
      {"an upper-case closing line", none, none, "</TABLE>\r\n", ""},
      {"lines after the closing line", none, none, "</table>\r\n", "after\r\nmore\n"},
      {"a closing line without a line end", none, none, "</table>", ""},
  };
  for (const Case& c : cases) {
    for (int k : {3, 1021, kRecords - 1}) {
      const std::string where = std::string(c.name) + " in record " + std::to_string(k);
      db_.Write("t.xml", lines(c.stored, k) + c.closing + c.after);
      std::string after = c.after;
      for (size_t lf = after.find('\n'); lf != std::string::npos;
           lf = after.find('\n', lf + 2))
        if (after[lf - 1] != '\r') after.insert(lf++, "\r");
      std::string closing = c.closing;
      if (closing.back() != '\n') closing += "\r\n";
      EXPECT_EQ(Message("INSERT INTO t (name) VALUES (Zed)"), "8000") << where;
      const std::string got = db_.Read("t.xml");
      const std::string expected =
          as_written(lines(c.written, k)) + added + closing + after;
      // Compared by hand: a text diff of a megabyte is too big to print.
      const size_t differ =
          std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first -
          got.begin();
      EXPECT_TRUE(got == expected)
          << where << ": " << got.size() << " bytes for " << expected.size()
          << ", the first difference at " << differ << " in "
          << ::testing::PrintToString(got.substr(differ > 40 ? differ - 40 : 0, 80));
    }
  }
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
