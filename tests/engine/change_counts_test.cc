// What each statement of a run did: records added, removed and changed,
// kept per statement and summed on the script grid. A change that failed
// counts nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_fixture.h"

namespace qv {
namespace {

using Counts = TStrGrid::ChangeCounts;

std::vector<std::vector<int64_t>> AsRows(const std::vector<Counts>& counts) {
  std::vector<std::vector<int64_t>> rows;
  for (const Counts& c : counts) rows.push_back({c.added, c.removed, c.changed});
  return rows;
}

class ChangeCountsTest : public testing::EngineTest {};

TEST_F(ChangeCountsTest, EachStatementCountsWhatItDid) {
  db_.Write("people.xml", testing::PeopleTable());
  auto grid =
      Run("INSERT INTO people (name, age) VALUES ('Di', 50);"
          "INSERT INTO people (name, age) VALUES ('Ed', 9);"
          "UPDATE people SET age = 18 WHERE age < 18;"
          "DELETE FROM people WHERE age > 40;"
          "SELECT * FROM people;"
          "UPDATE people SET age = 1 WHERE name = 'nobody';"
          "CREATE TABLE pets (id INT AUTO_INCREMENT, name VARCHAR(9));"
          "DROP TABLE pets");
  EXPECT_EQ(AsRows(grid->StatementChanges),
            (std::vector<std::vector<int64_t>>{{1, 0, 0},
                                               {1, 0, 0},
                                               {0, 0, 2},
                                               {0, 2, 0},
                                               {0, 0, 0},
                                               {0, 0, 0},
                                               {0, 0, 0},
                                               {0, 0, 0}}));
  EXPECT_EQ(AsRows({grid->Changes}), (std::vector<std::vector<int64_t>>{{2, 2, 2}}));
}

TEST_F(ChangeCountsTest, AFailedChangeCountsNothing) {
  db_.Write("people.xml", testing::PeopleTable());
  // The condition is read with the header line: a field the table lacks
  // fails the pass before any record is met, and so does a missing table.
  for (const char* script :
       {"DELETE FROM people WHERE nosuch > 1", "UPDATE people SET nosuch = 1",
        "DELETE FROM missing", "INSERT INTO missing (a) VALUES (1)"}) {
    SCOPED_TRACE(script);
    auto grid = Run(script);
    EXPECT_FALSE(log_.LastError.empty());
    EXPECT_EQ(AsRows(grid->StatementChanges),
              (std::vector<std::vector<int64_t>>{{0, 0, 0}}));
  }
  EXPECT_EQ(db_.Read("people.xml"), testing::PeopleTable());
}

}  // namespace
}  // namespace qv
