// The one-step undo in a folder that other programs change too: it puts
// the backup back only while the table and the backup are the files this
// run's change left, never discarding another program's later change, and
// it waits for the folder's lock like any change.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "dataset/dataset_fixture.h"
#include "engine/str_grid.h"
#include "platform/cancel.h"
#include "platform/fault_injection.h"
#include "platform/file_system.h"
#include "platform/folder_lock.h"

namespace qv::testing {
namespace {

using Strings = std::vector<std::string>;

class UndoSharedFolderTest : public QuorvaneTest {
 protected:
  void SetUp() override { db_.Write("people.xml", PeopleTable()); }
  // A change made by another program: a script run of its own.
  void OtherProgram(const std::string& sql) {
    TStrGrid grid;
    grid.DataBasePath = db_.Path();
    grid.Execute(sql);
  }
};

TEST_F(UndoSharedFolderTest, AnotherProgramsLaterChangeIsNeverUndone) {
  const struct {
    const char* ours;
    const char* theirs;
  } cases[] = {
      {"INSERT INTO people (name, age) VALUES ('Dee', 50)",
       "UPDATE people SET name = 'Zoe' WHERE id = 0"},
      {"DROP TABLE people", "CREATE TABLE people (id INT, city TEXT)"},
      {"DELETE FROM people WHERE age < 20", "DROP TABLE people"},
  };
  for (const auto& c : cases) {
    db_.Write("people.xml", PeopleTable());
    Run(c.ours);
    ASSERT_TRUE(ds_->UpdateUndo()) << c.ours;
    OtherProgram(c.theirs);
    const std::string table = db_.Exists("people.xml") ? db_.Read("people.xml") : "-";
    const std::string backup = db_.Read("people.xml.bak");
    const std::string refused = ds_->Undo();
    EXPECT_NE(refused.find("people.xml"), std::string::npos) << c.ours << ": " << refused;
    EXPECT_EQ(db_.Exists("people.xml") ? db_.Read("people.xml") : "-", table) << c.ours;
    EXPECT_EQ(db_.Read("people.xml.bak"), backup) << c.ours;
    EXPECT_FALSE(ds_->UpdateUndo()) << c.ours;
  }
}

TEST_F(UndoSharedFolderTest, UndoWaitsForTheLockAndKeepsItsStateWhenNotHad) {
  Run("INSERT INTO people (name, age) VALUES ('Dee', 50)");
  ASSERT_TRUE(ds_->UpdateUndo());
  FolderLock::SetDefaultWait(std::chrono::milliseconds(50));
  {
    FolderLock other(db_.Path());
    const std::string refused = ds_->Undo();
    EXPECT_NE(refused.find("locked"), std::string::npos) << refused;
    EXPECT_TRUE(ds_->UpdateUndo());
  }
  FolderLock::SetDefaultWait(std::chrono::milliseconds(10'000));
  EXPECT_EQ(ds_->Undo(), "");
  EXPECT_EQ(db_.Read("people.xml"), PeopleTable());
}

// After a change that was made, a later one that fails (a bad statement,
// a file operation failing, a stop asked for while it writes its new
// table) leaves the table and the backup byte for byte, so Undo still puts
// back the table as it was before the change that was made.
TEST_F(UndoSharedFolderTest, AFailedOrStoppedChangeKeepsTheLastUndo) {
  const struct {
    const char* name;
    std::function<void()> fail;
  } cases[] = {
      {"a bad statement", [&] { Run("UPDATE people SET nosuch = 'x' WHERE id = 0"); }},
      {"a rename failing",
       [&] {
         fault::Scope scope;
         fault::FailEvery(fault::Op::kRename, EIO);
         Run("DELETE FROM people WHERE age < 20");
       }},
      {"a stop asked for",
       [&] {
         // A run of its own, as the window's would be: the stop comes once
         // every line of the table has been handled.
         TStrGrid grid;
         grid.DataBasePath = db_.Path();
         grid.TableFile = "people.xml";
         grid.RewritePass(
             [](std::string_view, TextReader&, TextWriter&) { return false; },
             [] { RequestCancel(); });
         ClearCancel();
       }},
  };
  for (const auto& c : cases) {
    db_.Write("people.xml", PeopleTable());
    Run("UPDATE people SET name = 'Zoe' WHERE id = 1");
    ASSERT_EQ(ds_->LastError(), "") << c.name;
    const std::string updated = db_.Read("people.xml");
    const auto table = IdentifyFile(db_.Path() + "people.xml");
    const auto backup = IdentifyFile(db_.Path() + "people.xml.bak");
    c.fail();
    EXPECT_EQ(db_.Read("people.xml"), updated) << c.name;
    EXPECT_EQ(db_.Read("people.xml.bak"), PeopleTable()) << c.name;
    EXPECT_EQ(IdentifyFile(db_.Path() + "people.xml"), table) << c.name;
    EXPECT_EQ(IdentifyFile(db_.Path() + "people.xml.bak"), backup) << c.name;
    ASSERT_TRUE(ds_->UpdateUndo()) << c.name;
    EXPECT_EQ(ds_->Undo(), "") << c.name;
    EXPECT_EQ(db_.Read("people.xml"), PeopleTable()) << c.name;
    EXPECT_EQ(db_.Entries(), Strings{"people.xml"}) << c.name;
  }
}

// A table that is its own backup (a change whose last rename failed
// leaves them so, or a second name made by hand) has nothing to put back:
// Undo says so and leaves both names as they are.
TEST_F(UndoSharedFolderTest, UndoOfATableThatIsItsOwnBackupPutsNothingBack) {
  Run("UPDATE people SET name = 'Zoe' WHERE id = 1");
  ASSERT_TRUE(ds_->UpdateUndo());
  const std::string table = db_.Path() + "people.xml";
  ASSERT_TRUE(DeleteFile(table + ".bak"));
  ASSERT_TRUE(LinkFile(table, table + ".bak"));
  const std::string updated = db_.Read("people.xml");
  EXPECT_EQ(ds_->Undo(),
            "Undo did not run: people.xml and its backup people.xml.bak are one file: "
            "nothing to put back. Both names are kept as they are.");
  EXPECT_EQ(db_.Read("people.xml"), updated);
  EXPECT_EQ(SameFile(table, table + ".bak"), true);
  EXPECT_FALSE(ds_->UpdateUndo());
}

}  // namespace
}  // namespace qv::testing
