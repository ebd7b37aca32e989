// Statements on a folder whose lock another program holds: every change
// waits, then fails as a table that cannot be changed, touching nothing,
// with the reason in the log line before the error; SELECT needs no lock.
#include <chrono>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/messages.h"
#include "platform/folder_lock.h"

namespace qv {
namespace {

using std::chrono::milliseconds;
using Strings = std::vector<std::string>;

class LockedFolderTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    FolderLock::SetDefaultWait(milliseconds(50));
  }
  void TearDown() override {
    FolderLock::SetDefaultWait(milliseconds(10'000));
    EngineTest::TearDown();
  }
};

TEST_F(LockedFolderTest, EveryChangeFailsTouchingNothingAndSelectRuns) {
  const std::string people = testing::PeopleTable();
  db_.Write("people.xml", people);
  db_.Write("people.xml.bak", "older\r\n");
  FolderLock other(db_.Path());
  ASSERT_TRUE(other.Held());
  for (const char* sql :
       {"INSERT INTO people (name) VALUES ('Di')", "DELETE FROM people WHERE age < 20",
        "UPDATE people SET name = 'Zoe' WHERE id = 2",
        "CREATE TABLE pets (id INT AUTO_INCREMENT, name TEXT)", "DROP TABLE people"}) {
    auto grid = Run(sql);
    EXPECT_EQ(testing::Items(*grid), (Strings{"Result", msg::kFindingTable, ""})) << sql;
    EXPECT_EQ(grid->BackupFile, "") << sql;
    ASSERT_GE(log_.Count(), 2);
    const std::string cause = log_.Get(1);
    EXPECT_NE(cause.find("Cause: statement 1 ("), std::string::npos) << cause;
    EXPECT_NE(cause.find("): another program kept the folder locked for 0.05 s"),
              std::string::npos)
        << cause;
    EXPECT_EQ(db_.Entries(), (Strings{"people.xml", "people.xml.bak"})) << sql;
    EXPECT_EQ(db_.Read("people.xml"), people) << sql;
    EXPECT_EQ(db_.Read("people.xml.bak"), "older\r\n") << sql;
  }
  auto grid = Run("SELECT name FROM people WHERE id = 2");
  EXPECT_EQ(log_.LastError, "");
  EXPECT_EQ(testing::Items(*grid), (Strings{"name", "Cy"}));
}

}  // namespace
}  // namespace qv
