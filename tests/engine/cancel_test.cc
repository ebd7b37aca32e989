// A run asked to stop: it stops at the next stretch of a table it reads or
// before its next statement; a change stopped midway fails as any failed
// rewrite pass does, its table and the old backup exactly as they were and
// no scratch file left.
#include "platform/cancel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/messages.h"
#include "platform/file_system.h"

namespace qv {
namespace {

// A people table of `records` records, large enough to need many fills of
// a reader's buffer.
std::string BigTable(int records) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < records; ++i)
    rows.push_back(
        {std::to_string(i), "name" + std::to_string(i), std::to_string(i % 90)});
  return testing::TableText(
      R"(<table fields="id,name,age" types="autoinc,string,integer" )"
      "lastid=\"" +
          std::to_string(records - 1) + "\">",
      rows);
}

class CancelTest : public testing::EngineTest {
 protected:
  void TearDown() override {
    ClearCancel();
    EngineTest::TearDown();
  }
};

// After a change that was made, one stopped at its first lines (as a
// Ctrl+C would) or once every line was handled, while its new table goes
// to disk, leaves the table and the backup the change before it left byte
// for byte: putting that backup back still gives the table before it.
TEST_F(CancelTest, AChangeStoppedMidwayKeepsTheTableAndTheLastBackup) {
  const std::string table = BigTable(40000);  // some megabytes
  ASSERT_GT(table.size(), size_t{2} << 20);
  for (bool at_the_end : {false, true}) {
    ClearCancel();
    db_.Write("people.xml", table);
    std::filesystem::remove(db_.Path() + "people.xml.bak");
    Run("UPDATE people SET name = 'Zoe' WHERE id = 5");
    ASSERT_EQ(log_.LastError, "");
    const std::string updated = db_.Read("people.xml");
    ASSERT_EQ(db_.Read("people.xml.bak"), table);

    TStrGrid grid;
    grid.DataBasePath = db_.Path();
    grid.TableFile = "people.xml";
    int lines = 0;
    const bool written = grid.RewritePass(
        [&](const std::string_view&, TextReader&, TextWriter&) {
          if (++lines == 3 && !at_the_end) RequestCancel();
          return false;
        },
        [&] {
          if (at_the_end) RequestCancel();
        });
    EXPECT_FALSE(written) << at_the_end;
    if (!at_the_end) {
      EXPECT_LT(lines, 40000 * 5);  // it stopped well before the end
    }
    EXPECT_EQ(log_.LastError, msg::kFindingTable);
    EXPECT_EQ(grid.BackupFile, "");
    EXPECT_EQ(db_.Read("people.xml"), updated) << at_the_end;
    EXPECT_EQ(db_.Read("people.xml.bak"), table) << at_the_end;
    EXPECT_EQ(db_.Entries(), (std::vector<std::string>{"people.xml", "people.xml.bak"}));
    ASSERT_TRUE(RenameFile(db_.Path() + "people.xml.bak", db_.Path() + "people.xml"));
    EXPECT_EQ(db_.Read("people.xml"), table);
  }
}

TEST_F(CancelTest, NoStatementRunsOnceAStopIsAsked) {
  db_.Write("people.xml", testing::PeopleTable());
  RequestCancel();
  auto grid = std::make_unique<TStrGrid>();
  grid->DataBasePath = db_.Path();
  EXPECT_THROW(grid->Execute("DELETE FROM people; DROP TABLE people"), CancelledError);
  EXPECT_EQ(db_.Entries(), std::vector<std::string>{"people.xml"});
  EXPECT_EQ(db_.Read("people.xml"), testing::PeopleTable());
}

// A stop met between statements is reported as the run's error; its cause
// line must not name the statement that never started.
TEST_F(CancelTest, TheStopNamesNoStatementThatDidNotStart) {
  db_.Write("people.xml", testing::PeopleTable());
  RequestCancel();
  TStrGrid grid;
  grid.DataBasePath = db_.Path();
  EXPECT_THROW(grid.Execute("DELETE FROM people; DROP TABLE people"), CancelledError);
  log_.LogError("Error: Run interrupted", "Run interrupted");
  EXPECT_EQ(log_.RunCauses(), std::vector<std::string>{"Cause: Run interrupted"});
  EXPECT_FALSE(grid.FirstFailure);
}

}  // namespace
}  // namespace qv
