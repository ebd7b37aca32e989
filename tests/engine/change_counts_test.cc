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

// The WHERE test fails on records whose value is no whole number: each is
// reported and kept as it was, the others are changed, and one more cause
// line says how many of each, naming the first that failed. The counts
// are what the table now holds.
TEST_F(ChangeCountsTest, AChangeWhoseTestFailedOnSomeRecordsSaysWhatItMade) {
  const std::string header =
      R"(<table fields="id,name,age" types="autoinc,string,integer" lastid="4">)";
  const std::string one_bad = testing::TableText(
      header, {{"0", "Ann", "42"}, {"1", "bob", "17"}, {"2", "Cy", "abc"}});
  const std::string two_bad = testing::TableText(
      header,
      {{"6", "Ann", "42"}, {"7", "Di", "x y"}, {"8", "Cy", "50"}, {"9", "Ed", "?"}});
  const struct {
    const std::string& table;
    const char* sql;
    Counts counts;
    std::string after;
    const char* summary;
  } cases[] = {
      {one_bad,
       "UPDATE people SET name = 'Z' WHERE age > 10",
       {0, 0, 2},
       testing::TableText(header,
                          {{"0", "Z", "42"}, {"1", "Z", "17"}, {"2", "Cy", "abc"}}),
       "2 records changed; 1 left as it was (id 2: \"abc\" is not a whole number, and "
       "age is an integer field)"},
      {two_bad,
       "DELETE FROM people WHERE age > 45",
       {0, 1, 0},
       testing::TableText(header,
                          {{"6", "Ann", "42"}, {"7", "Di", "x y"}, {"9", "Ed", "?"}}),
       "1 record removed; 2 left as they were (first id 7: \"x y\" is not a whole "
       "number, and age is an integer field)"},
      {one_bad,
       "DELETE FROM people WHERE age > abc",
       {0, 0, 0},
       one_bad,
       "0 records removed; 3 left as they were (first id 0: \"abc\" is not a whole "
       "number, and age is an integer field)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    db_.Write("people.xml", c.table);
    auto grid = Run(c.sql);
    EXPECT_EQ(log_.LastError, "Error: in WHERE clause");
    EXPECT_EQ(db_.Read("people.xml"), c.after);
    EXPECT_EQ(AsRows({grid->Changes}), AsRows({c.counts}));
    ASSERT_FALSE(log_.RunCauses().empty());
    const std::string& cause = log_.RunCauses().back();
    EXPECT_TRUE(cause.starts_with("Cause: statement 1 (")) << cause;
    EXPECT_TRUE(cause.ends_with(std::string("): ") + c.summary)) << cause;
  }
  // A test that fails on no record adds no such line.
  db_.Write("people.xml", one_bad);
  Run("UPDATE people SET name = 'Z' WHERE name = 'Cy'");
  EXPECT_TRUE(log_.RunCauses().empty());
}

}  // namespace
}  // namespace qv
