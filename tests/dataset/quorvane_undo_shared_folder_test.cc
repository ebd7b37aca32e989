// The one-step undo in a folder that other programs change too: it puts
// the backup back only while the table and the backup are the files this
// run's change left, never discarding another program's later change, and
// it waits for the folder's lock like any change.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "dataset/dataset_fixture.h"
#include "engine/str_grid.h"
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

// A pass that fails after its backup step leaves table and backup as two
// names of one file; the undo then leaves the table file alone.
TEST_F(UndoSharedFolderTest, UndoAfterAFailedPassLeavesExactlyTheTableFile) {
  Run("UPDATE people SET nosuch = 'x' WHERE id = 0");
  ASSERT_FALSE(ds_->LastError().empty());
  ASSERT_TRUE(ds_->UpdateUndo());
  EXPECT_EQ(ds_->Undo(), "");
  EXPECT_EQ(db_.Entries(), Strings{"people.xml"});
  EXPECT_EQ(db_.Read("people.xml"), PeopleTable());
}

}  // namespace
}  // namespace qv::testing
