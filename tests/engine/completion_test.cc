// Completion: which word the cursor is in, which table the statement under
// the cursor names (the token the runner reads), and what is offered.
#include "engine/completion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sql_parser.h"
#include "engine/table_position.h"
#include "support/table_file.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

// The script with "|" where the cursor is.
CompletionPlace PlaceIn(const std::string& marked) {
  const size_t cursor = marked.find('|');
  std::string script = marked;
  script.erase(cursor, 1);
  return CompletionAt(script, cursor);
}

TEST(Completion, FindsTheWordAndTheTableTheRunnerReads) {
  struct Case {
    const char* script;
    const char* prefix;
    const char* table;
    bool quiet;
  } cases[] = {
      {"SEL|", "SEL", "", false},
      {"SELECT na| FROM people", "na", "people", false},
      {"SELECT name, a| FROM people WHERE age > 3", "a", "people", false},
      {"SELECT * FROM people WHERE a|", "a", "people", false},
      {"SELECT * FROM pe|", "pe", "pe", false},
      {"select x from T2 order by |", "", "T2", false},
      // Without FROM the runner reads token 0.
      {"SELECT |", "", "SELECT", false},
      {"UPDATE people SET ci|", "ci", "people", false},
      {"update people set city='x' where i|", "i", "people", false},
      {"DELETE FROM people WHERE ag|", "ag", "people", false},
      {"INSERT INTO people (name, ag|", "ag", "people", false},
      {"INSERT INTO people VALUES (|", "", "people", false},
      {"DROP TABLE peo|", "peo", "peo", false},
      {"CREATE TABLE pets (id INT, na|", "na", "pets", false},
      // The statement the cursor is in, as ";" cut them.
      {"SELECT * FROM books; SELECT ti| FROM people", "ti", "people", false},
      {"SELECT * FROM books;\r\nUPDATE people SET n|", "n", "people", false},
      {"SELECT * FROM books; |", "", "", false},
      {"SELECT * FROM books;;|", "", "", false},
      // A missing ";" runs the statement on: the runner reads one.
      {"SELECT ti|\nSELECT * FROM books", "ti", "books", false},
      // A comment or quoted value is no place for a name.
      {"SELECT * FROM people # na|", "na", "", true},
      {"SELECT * FROM people WHERE name = 'A|", "A", "", true},
      {"SELECT * FROM people WHERE name = \"A b|", "b", "", true},
      {"SELECT * FROM people WHERE name = 'A' AND n|", "n", "people", false},
      {"# all\nSELECT * FROM people WHERE n|", "n", "people", false},
      {"SELECT * FROM people WHERE name = 'it''|", "", "", true},
      // 8-bit letters belong to words.
      {"SELECT * FROM b\xE6r WHERE \xF8|", "\xF8", "b\xE6r", false},
      {"|", "", "", false},
      {"FOO ba|", "ba", "", false},
  };
  for (const Case& c : cases) {
    const CompletionPlace place = PlaceIn(c.script);
    EXPECT_EQ(place.prefix, c.prefix) << c.script;
    EXPECT_EQ(place.table, c.table) << c.script;
    EXPECT_EQ(place.quiet, c.quiet) << c.script;
  }
}

TEST(Completion, TablePositionsAreTheRunners) {
  struct Case {
    const char* statement;
    int position;
  } cases[] = {
      {"CREATE TABLE t (a INT)", 2},
      {"DROP TABLE t", 2},
      {"INSERT INTO t (a) VALUES (1)", 2},
      {"DELETE FROM t WHERE a = 1", 2},
      {"UPDATE t SET a = 1", 1},
      // After the comma list is glued: SELECT, "a,b", FROM, t.
      {"SELECT a, b FROM t", 3},
      {"SELECT a", 0},
      {"ALTER TABLE t", -1},
      {"", -1},
  };
  for (const Case& c : cases) {
    tSqlParser script;
    script.Parse(c.statement);
    tSqlParser tokens;
    if (script.StatementCount() > 0) script.CopyStatement(0, tokens);
    ReshapeForRun(tokens);
    EXPECT_EQ(TableNamePosition(tokens), c.position) << c.statement;
  }
}

std::vector<std::string> Words(const std::vector<Completion>& offered) {
  std::vector<std::string> words;
  for (const Completion& c : offered) words.push_back(c.word);
  return words;
}

TEST(Completion, OffersFieldsThenTablesThenKeywords) {
  std::vector<TableInfo> tables(3);
  tables[0].name = "people";
  tables[0].fields = {"id", "name", "age", "Dept"};
  tables[0].types = {"autoinc", "string", "integer"};
  tables[1].name = "Desks";
  tables[2].name = "set";
  using W = std::vector<std::string>;
  struct Case {
    const char* script;
    W words;
  } cases[] = {
      {"SELECT * FROM people WHERE d|", {"Dept", "Desks", "DELETE", "DESC", "DROP"}},
      // Another table's fields are not offered.
      {"SELECT * FROM Desks WHERE d|", {"Desks", "DELETE", "DESC", "DROP"}},
      // The case of the prefix does not matter; a table named like a
      // keyword is offered once.
      {"SE|", {"set", "SELECT"}},
      {"UPDATE PEOPLE SET A|", {"age", "ADD", "ALTER", "AS", "ASC"}},
      {"SELECT * FROM people # d|", {}},
      {"SELECT * FROM people WHERE zz|", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Words(Completions(tables, PlaceIn(c.script))), c.words) << c.script;
  }
  const std::vector<Completion> age =
      Completions(tables, PlaceIn("UPDATE people SET ag|"));
  ASSERT_EQ(age.size(), 1u);
  EXPECT_EQ(age[0], (Completion{"age", CompletionKind::kField, "integer"}));
  // An empty prefix offers every field, table and keyword (SET once).
  EXPECT_EQ(Completions(tables, PlaceIn("SELECT * FROM people WHERE |")).size(),
            4 + 3 + DialectKeywords().size() - 1);
}

TEST(Completion, KeywordsAreTheTokenizersList) {
  const std::vector<std::string> words = DialectKeywords();
  std::string joined;
  for (const std::string& w : words) joined += (joined.empty() ? "" : ",") + w;
  EXPECT_EQ(joined, kKeywordList);
}

TEST(Completion, ReadsTheFoldersTables) {
  testing::TempFolder folder;
  folder.Write("people.xml", testing::PeopleTable());
  folder.Write("broken.xml", "<table fields=\"x\" lastid=\"zz\">\r\n");
  const std::string script = "SELECT * FROM PEOPLE WHERE ";
  EXPECT_EQ(Words(FolderCompletions(folder.Path(), script + "na", script.size() + 2)),
            (std::vector<std::string>{"name"}));
  // A table whose header cannot be read is still a table name.
  EXPECT_EQ(Words(FolderCompletions(folder.Path(), "br", 2)),
            (std::vector<std::string>{"broken"}));
  EXPECT_EQ(Words(FolderCompletions(folder.Path() + "missing/", "WH", 2)),
            (std::vector<std::string>{"WHERE"}));
}

}  // namespace
}  // namespace qv
