// The result grid's cells and the script runner.
#include "engine/str_grid.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/engine_fixture.h"
#include "engine/messages.h"
#include "platform/errors.h"

namespace qv {
namespace {

using testing::Items;
using Strings = std::vector<std::string>;

// id, name / 1, Ann / 2, Bob
void FillTwoByTwo(TStrGrid& grid) {
  // The cells are one flat list; the two counts set below give it its shape and must fit it: 2
  // columns times 3 rows for 6 cells. The heading takes row 0.
  for (const char* s : {"id", "name", "1", "Ann", "2", "Bob"}) grid.Add(s);
  grid.ColCount = 2;
  grid.RowCount = 3;
}

TEST(StrGridCells, CellsAreRowMajorAndRowsCarryTags) {
  TStrGrid grid;
  FillTwoByTwo(grid);
  // The column comes first, then the row: column 1 of row 2 is cell 2 * 2 + 1 = 5, the last one.
  // Row 3 would start at cell 6, past the end, and throws.
  EXPECT_EQ(grid.Cell(1, 2), "Bob");
  EXPECT_THROW(grid.Cell(0, 3), ListIndexError);
  grid.SetRowObject(2, 4);
  EXPECT_EQ(grid.RowObject(2), 4);
  EXPECT_EQ(grid.IndexOfObject(4), 2);
  EXPECT_EQ(grid.IndexOfObject(9), -1);
  grid.DeleteRow(0);
  EXPECT_EQ(Items(grid), (Strings{"1", "Ann", "2", "Bob"}));
  EXPECT_EQ(grid.RowCount, 2);
  EXPECT_EQ(grid.IndexOfObject(4), 1);  // the tagged row moved up
  // Two rows remain, 0 and 1, so 2 is one past the last.
  EXPECT_THROW(grid.DeleteRow(2), ListIndexError);
}

TEST(StrGridCells, IndexOfObjectWithoutColumnsFindsNoRow) {
  TStrGrid grid;
  grid.Add("x");
  // No column count was set, so the lone cell belongs to no row, and even a search for 0 must
  // answer -1 and not row 0.
  EXPECT_EQ(grid.IndexOfObject(0), -1);
}

TEST(StrGridCells, SetMessageReplacesEverything) {
  TStrGrid grid;
  FillTwoByTwo(grid);
  grid.SetMessage("hello");
  // A message grid keeps an empty cell after its last message that RowCount leaves out: three
  // cells, but two rows of one column. DeleteRow below takes away the heading and keeps that
  // closing cell.
  EXPECT_EQ(Items(grid), (Strings{"Result", "hello", ""}));
  EXPECT_EQ(grid.ColCount, 1);
  EXPECT_EQ(grid.RowCount, 2);
  EXPECT_TRUE(grid.IsMessageGrid());
  grid.DeleteRow(0);
  EXPECT_EQ(Items(grid), (Strings{"hello", ""}));
  EXPECT_EQ(grid.RowCount, 1);
}

class ScriptRunTest : public testing::EngineTest {};

TEST_F(ScriptRunTest, UnknownFirstWordGivesAMessageAndGoesOn) {
  auto grid = Run("foo bar");
  EXPECT_EQ(Items(*grid), (Strings{"Result", msg::kUnknownWord, ""}));
  EXPECT_EQ(log_.LastError, msg::kUnknownWord);
  EXPECT_EQ(NewestLogText(), msg::kUnknownWord);
  // A failing statement leaves two log entries, with the cause line at index 1.
  ASSERT_EQ(log_.Count(), 2);
  EXPECT_NE(
      log_.Get(1).find("Cause: statement 1 (foo bar): \"foo\" is not a statement word"),
      std::string::npos)
      << log_.Get(1);
}

TEST_F(ScriptRunTest, EveryRunGivesItsOwnCauseLines) {
  // A run repeating the fault of the run before still says why.
  Run("foo bar");
  Run("foo bar");
  // Two entries for each run, so the cause lines sit at 1 and 3. RunCauses covers the latest run
  // alone and therefore holds one.
  ASSERT_EQ(log_.Count(), 4);
  EXPECT_NE(log_.Get(1).find("Cause: statement 1 (foo bar): "), std::string::npos);
  EXPECT_NE(log_.Get(3).find("Cause: statement 1 (foo bar): "), std::string::npos);
  EXPECT_EQ(log_.RunCauses().size(), 1u);
}

TEST_F(ScriptRunTest, ScriptWithoutStatementsLeavesAnEmptyGrid) {
  for (const char* script : {"", "   \r\n\t", "# only a comment\n  # and another"}) {
    auto grid = Run(script);
    EXPECT_EQ(grid->Count(), 0) << script;
    EXPECT_EQ(grid->RowCount, 0);
    EXPECT_EQ(grid->ColCount, 0);
  }
  // Checked after all three scripts: none of them may log anything.
  EXPECT_EQ(log_.Count(), 0);
}

TEST_F(ScriptRunTest, ConsecutiveMessagesCollectInOneResultColumn) {
  auto grid = Run("foo; bar; baz");
  // Messages in a row share one heading instead of replacing each other: 1 heading and 3 messages
  // make 4 rows, and the closing empty cell isn't counted.
  EXPECT_EQ(Items(*grid), (Strings{"Result", msg::kUnknownWord, msg::kUnknownWord,
                                   msg::kUnknownWord, ""}));
  EXPECT_EQ(grid->ColCount, 1);
  EXPECT_EQ(grid->RowCount, 4);
}

// The cases share one database and must run in this order. The first creates people and stores
// Ann, the second's ids 1 to 3 follow on from her record, and the third selects id 0. They cover a
// table after messages, messages alone, and a message after a table, which replaces it.
TEST_F(ScriptRunTest, TheLastResultShowsUnlessMessagesFollowOneAnother) {
  struct Case {
    const char* script;
    Strings items;
    int cols, rows;
  } cases[] = {
      {"CREATE TABLE people (id INT AUTO_INCREMENT, name TEXT);"
       "INSERT INTO people (name) VALUES ('Ann'); SELECT name FROM people",
       {"name", "Ann"},
       1,
       2},
      {"INSERT INTO people (name) VALUES ('Bob'); INSERT INTO people (name) VALUES "
       "('Cy');"
       "INSERT INTO people (name) VALUES ('Di')",
       {"Result", "1", "2", "3", ""},
       1,
       4},
      {"SELECT id, name FROM people WHERE id = 0; foo",
       {"Result", msg::kUnknownWord, ""},
       1,
       2},
  };
  for (const auto& c : cases) {
    auto grid = Run(c.script);
    EXPECT_EQ(Items(*grid), c.items) << c.script;
    EXPECT_EQ(grid->ColCount, c.cols) << c.script;
    EXPECT_EQ(grid->RowCount, c.rows) << c.script;
  }
}

TEST_F(ScriptRunTest, TheFirstStatementThatWroteABackupNamesTheUndo) {
  db_.Write("one.xml", testing::TableText(R"(<table fields="aa" types="string">)", {}));
  db_.Write("two.xml", testing::TableText(R"(<table fields="aa" types="string">)", {}));
  // The SELECT on one writes no backup and so names nothing. The INSERT into two sets both names,
  // and the later INSERT into one must not replace them.
  auto grid =
      Run("SELECT * FROM one; INSERT INTO two VALUES (x); INSERT INTO one VALUES (y)");
  EXPECT_EQ(grid->TableFile, "two.xml");
  EXPECT_EQ(grid->BackupFile, "two.xml.bak");
}

TEST_F(ScriptRunTest, ARelativeDatabaseFolderServesEveryStatement) {
  db_.Write("people.xml", testing::PeopleTable());
  // The path ends in a slash, so parent_path only strips that slash and gives the folder itself;
  // filename below then yields its bare name.
  auto folder = std::filesystem::path(db_.Path()).parent_path();
  auto before = std::filesystem::current_path();
  std::filesystem::current_path(folder.parent_path());
  log_.LastError.clear();
  // Built by hand because the database path has to be relative to the current directory. Two
  // statements are needed: if the first moved the process into the folder, the second would no
  // longer find it.
  TStrGrid grid;
  grid.DataBasePath = folder.filename().string() + "/";
  grid.Execute("DELETE FROM people WHERE id = 0; SELECT name FROM people");
  // The current directory belongs to the whole process, so it is put back before the results are
  // checked.
  std::filesystem::current_path(before);
  EXPECT_EQ(Items(grid), (Strings{"name", "bob", "Cy"}));
  EXPECT_EQ(log_.LastError, "");
}

TEST_F(ScriptRunTest, AMissingTokenEndsTheRunAtOnce) {
  // DROP TABLE without a name reads a token the statement lacks; the
  // CREATE after it never runs.
  EXPECT_THROW(Run("foo; DROP TABLE; CREATE TABLE t (a INT)"), ListIndexError);
  EXPECT_FALSE(db_.Exists("T.xml"));
  // Nothing stands between the two semicolons, so even the first word is lacking.
  EXPECT_THROW(Run("foo;;bar"), ListIndexError);  // an empty statement
}

TEST_F(ScriptRunTest, AppendGridWithoutAGridReportsIt) {
  TStrGrid grid;
  grid.AppendGrid(nullptr);
  // A null grid is reported as a message and in the log, not thrown.
  EXPECT_EQ(Items(grid), (Strings{"Result", msg::kNilParameter, ""}));
  EXPECT_EQ(log_.LastError, msg::kNilParameter);
}

TEST_F(ScriptRunTest, FindTableFileIgnoresLetterCaseAndKeepsTheFolderSpelling) {
  db_.Write("PERSON.XML", "");
  db_.Write("other.xml", "");
  TStrGrid grid;
  grid.DataBasePath = db_.Path();
  EXPECT_EQ(grid.FindTableFile("person.xml"), "PERSON.XML");
  EXPECT_EQ(grid.FindTableFile("Other.Xml"), "other.xml");
  EXPECT_EQ(grid.FindTableFile("nobody.xml"), "");
  // A missing file gives an empty name, but a missing folder throws.
  grid.DataBasePath = db_.Path() + "missing/";
  EXPECT_THROW(grid.FindTableFile("person.xml"), InOutError);
}

TEST_F(ScriptRunTest, LookupsLeaveTheCurrentDirectoryAlone) {
  // A relative database folder must work for every lookup of a script,
  // which it cannot if a lookup moves the process into the folder.
  db_.Write("t.xml", "");
  auto parent = std::filesystem::path(db_.Path()).parent_path();
  auto before = std::filesystem::current_path();
  std::filesystem::current_path(parent.parent_path());
  TStrGrid grid;
  grid.DataBasePath = parent.filename().string() + "/";
  EXPECT_EQ(grid.FindTableFile("T.XML"), "t.xml");
  // The repeat is the point: had the first lookup entered the folder, the same relative path would
  // lead nowhere now.
  EXPECT_EQ(grid.FindTableFile("T.XML"), "t.xml");
  EXPECT_EQ(std::filesystem::current_path(), parent.parent_path());
  std::filesystem::current_path(before);
}

}  // namespace
}  // namespace qv
