// Full SQL only reads: every statement that would write, attach a file or
// change a setting is refused before anything of the script runs, and no
// file appears anywhere a statement names.
#include <gtest/gtest.h>

#include <filesystem>

#include "fullsql/full_query.h"
#include "fullsql/result_rows.h"
#include "support/table_file.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using testing::ResultRows;
using testing::TempFolder;

TEST(ReadOnlyTest, EveryWritingStatementIsRefused) {
  TempFolder folder;
  const std::string table = testing::PeopleTable();
  folder.Write("people.xml", table);
  // The path lies inside the folder under test, so a database made by ATTACH or VACUUM INTO would
  // show up in Entries.
  const std::string file = folder.Path() + "made.db";
  const std::string statements[] = {
      "INSERT INTO people VALUES (3, 'Di', 20)",
      "UPDATE people SET age = 1",
      "DELETE FROM people",
      "REPLACE INTO people VALUES (0, 'x', 1)",
      "DROP TABLE people",
      "ALTER TABLE people RENAME TO folk",
      "CREATE TABLE t (a)",
      "CREATE TEMP TABLE t AS SELECT * FROM people",
      "CREATE VIEW v AS SELECT 1",
      "CREATE INDEX i ON people (name)",
      "CREATE VIRTUAL TABLE v USING quorvane_table(0)",
      "CREATE TRIGGER t AFTER INSERT ON people BEGIN SELECT 1; END",
      "ATTACH '" + file + "' AS other",
      "ATTACH 'file:" + file + "?mode=rwc' AS other",
      "VACUUM INTO '" + file + "'",
      "VACUUM",
      "REINDEX",
      "ANALYZE",
      "PRAGMA query_only = 0",
      "PRAGMA journal_mode = WAL",
      "PRAGMA temp_store_directory = '" + folder.Path() + "'",
      "PRAGMA writable_schema = 1",
      "SELECT load_extension('/tmp/x')",
      "WITH x AS (SELECT 1) INSERT INTO people SELECT 5, 'e', 1 FROM x",
  };
  for (const std::string& sql : statements) {
    SCOPED_TRACE(sql);
    ResultRows rows;
    // A reading statement before it does not run either.
    const fullsql::Outcome outcome =
        fullsql::RunFullSql(folder.Path(), "SELECT * FROM people;\n" + sql, rows);
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->statement, 2);
    EXPECT_TRUE(rows.names.empty());
    // Another error, such as a syntax error, would also stop the script, so only this message
    // counts as a refusal. ADD_FAILURE does not return, so the remaining statements are still
    // tried.
    if (outcome.failure->message == "Error: Full SQL only reads")
      EXPECT_NE(outcome.failure->reason.find("changes go through the Quorvane dialect"),
                std::string::npos)
          << outcome.failure->reason;
    else
      ADD_FAILURE() << outcome.failure->message << ": " << outcome.failure->reason;
  }
  EXPECT_EQ(folder.Read("people.xml"), table);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"people.xml"});
  // The ATTACH statements use this name for their schema; it must not have become a file in the
  // working directory, which Entries does not look at.
  EXPECT_FALSE(std::filesystem::exists("other"));
}

TEST(ReadOnlyTest, ReadingPragmasAndTransactionsRun) {
  TempFolder folder;
  folder.Write("people.xml", testing::PeopleTable());
  for (const char* sql : {"PRAGMA table_info(people)", "SELECT * FROM pragma_table_list",
                          "SELECT name FROM sqlite_schema", "BEGIN; SELECT 1; COMMIT"}) {
    SCOPED_TRACE(sql);
    ResultRows rows;
    const fullsql::Outcome outcome = fullsql::RunFullSql(folder.Path(), sql, rows);
    EXPECT_FALSE(outcome.failure) << outcome.failure->reason;
  }
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"people.xml"});
}

}  // namespace
}  // namespace qv
