// A run asked to stop: it stops at the next stretch of a table it reads or
// before its next statement; a change stopped midway fails as any failed
// rewrite pass does, its table exactly as it was and no scratch file left.
#include "platform/cancel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/messages.h"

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

TEST_F(CancelTest, AChangeStoppedMidwayLeavesTheTableAsItWas) {
  const std::string table = BigTable(40000);  // some megabytes
  ASSERT_GT(table.size(), size_t{2} << 20);
  db_.Write("people.xml", table);
  TStrGrid grid;
  grid.DataBasePath = db_.Path();
  grid.TableFile = "people.xml";
  int lines = 0;
  // The stop is asked for while the pass is at its first lines, as a
  // Ctrl+C would.
  const bool written =
      grid.RewritePass([&](const std::string_view&, TextReader&, TextWriter&) {
        if (++lines == 3) RequestCancel();
        return false;
      });
  EXPECT_FALSE(written);
  EXPECT_LT(lines, 40000 * 5);  // it stopped well before the end
  EXPECT_EQ(log_.LastError, msg::kFindingTable);
  EXPECT_EQ(db_.Read("people.xml"), table);
  EXPECT_EQ(db_.Entries(), (std::vector<std::string>{"people.xml", "people.xml.bak"}));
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
