// Full-SQL reads over a folder's table files: the tables SQLite sees,
// the values and their types, errors naming their place.
#include "fullsql/full_query.h"

#include <gtest/gtest.h>

#include "engine/catalog.h"
#include "fullsql/result_rows.h"
#include "platform/cancel.h"
#include "support/table_file.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using fullsql::CellType;
using testing::ResultRows;
using testing::TableText;
using testing::TempFolder;

// Each test writes XML table files into a temporary folder, runs an SQL script over that folder
// and compares what reached the sink, or the failure that came back, with exact expectations. The
// fixture's constructor stores people.xml and loans.xml first, so a test adds only the files it
// needs beyond these. Run fills the shared rows member and returns the outcome; the outcome is
// checked first, because rows means little after a failure. The cancelling test passes a sink of
// its own instead.
class FullQueryTest : public ::testing::Test {
 protected:
  FullQueryTest() {
    // The records are stored out of id order (0, 1, 4, 2, 3), so a query whose rows are compared
    // one by one needs an ORDER BY.
    folder.Write("people.xml",
                 TableText(R"(<table fields="id,name,city,age,height" )"
                           R"(types="autoinc,string,string,integer,float" lastid="4">)",
                           {{"0", "Ann", "Oslo", "42", "1.70"},
                            {"1", "bob", "Porto", "", "abc"},
                            {"4", "Di", "Rome", "1.5", "7"},
                            {"2", "Zo\xEB", "Oslo", "4a", ""},
                            {"3", "Cy", "Porto", "0x1F", "-2e1"}}));
    // Person 0 has two loans, 3 has one and the others none, so a join gives Ann 3 + 1 = 4 weeks,
    // Cy 2, and drops the rest.
    folder.Write("loans.xml",
                 TableText(R"(<table fields="id,person_id,weeks" )"
                           R"(types="autoinc,integer,integer" lastid="2">)",
                           {{"0", "0", "3"}, {"1", "0", "1"}, {"2", "3", "2"}}));
  }
  fullsql::Outcome Run(const std::string& script) {
    // ResultRows empties itself only in Begin, so without a fresh one a script that fails before
    // its titles arrive would leave the previous run's rows to be checked.
    rows = ResultRows();
    return fullsql::RunFullSql(folder.Path(), script, rows);
  }
  TempFolder folder;
  ResultRows rows;
};

TEST_F(FullQueryTest, ValuesAreTypedAsTheirFieldsReadThem) {
  // An empty number is NULL; a value its type cannot read stays the text
  // stored; integers read as the engine reads them (hex too).
  ASSERT_FALSE(Run("SELECT * FROM people ORDER BY id").failure);
  EXPECT_EQ(rows.names,
            (std::vector<std::string>{"id", "name", "city", "age", "height"}));
  EXPECT_EQ(rows.rows,
            (std::vector<std::string>{"0|Ann|Oslo|42|1.7", "1|bob|Porto|NULL|abc",
                                      "2|Zo\xEB|Oslo|4a|NULL", "3|Cy|Porto|31|-20.0",
                                      "4|Di|Rome|1.5|7.0"}));
  // The joined row text cannot tell a number from text that looks like one, so the types are
  // compared too: bob's empty age is kNull, while his height abc is kText in a float field.
  EXPECT_EQ(rows.types[1],
            (std::vector<CellType>{CellType::kInteger, CellType::kText, CellType::kText,
                                   CellType::kNull, CellType::kText}));
  ASSERT_FALSE(
      Run("SELECT typeof(age), typeof(height) FROM people WHERE id = 0").failure);
  EXPECT_EQ(rows.rows, (std::vector<std::string>{"integer|real"}));
}

TEST_F(FullQueryTest, ReadsWhatTheDialectCannot) {
  struct Case {
    const char* sql;
    std::vector<std::string> rows;
  };
  // In the first case Oslo averages 42 and 4, which is 23.0, and Porto's empty age is NULL, so
  // COUNT(*) counts both records but AVG divides 31 by one. OFFSET 1 skips Di of Rome, and Cy
  // precedes bob because capitals sort first. Character 8364 has no Latin-1 letter and comes out
  // as a question mark.
  const Case cases[] = {
      {"SELECT city, COUNT(*), AVG(age) FROM people GROUP BY city ORDER BY city",
       {"Oslo|2|23.0", "Porto|2|31.0",
        "Rome|1|1.5"}},  // "4a" counts as 4, as SQLite reads text
      {"SELECT p.name, SUM(l.weeks) FROM people p JOIN loans l ON l.person_id = p.id "
       "GROUP BY p.name ORDER BY 2 DESC",
       {"Ann|4", "Cy|2"}},
      {"SELECT name FROM people WHERE age >= 31 AND city != 'Oslo' OR height < -1.5",
       {"Cy"}},
      {"SELECT name FROM PEOPLE ORDER BY city DESC, name LIMIT 2 OFFSET 1",
       {"Cy", "bob"}},
      {"SELECT COUNT(DISTINCT city) FROM people", {"3"}},
      {"SELECT name FROM people WHERE name = 'Zo\xEB'", {"Zo\xEB"}},
      {"SELECT char(8364) || 'x'", {"?x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    const auto outcome = Run(c.sql);
    ASSERT_FALSE(outcome.failure) << outcome.failure->reason;
    EXPECT_EQ(rows.rows, c.rows);
  }
}

// Of two files whose names differ in letter case only, the table is the
// file a statement of the dialect finds.
TEST_F(FullQueryTest, OfTwoFilesOfOneNameTheTableIsTheOneTheDialectFinds) {
  folder.Write("LOANS.xml", TableText(R"(<table fields="id,person_id,weeks" )"
                                      R"(types="autoinc,integer,integer" lastid="9">)",
                                      {{"9", "9", "9"}}));
  // The expected file is asked of FindTable, so the test holds for either choice and checks only
  // that both ways of reading agree. The record counts, 1 against 3, tell the files apart.
  const std::string found = FindTable(folder.Path(), "loans");
  ASSERT_FALSE(Run("SELECT COUNT(*) FROM loans").failure);
  EXPECT_EQ(rows.rows, (std::vector<std::string>{found == "LOANS.xml" ? "1" : "3"}));
}

TEST_F(FullQueryTest, TheLastStatementWithColumnsGivesTheResult) {
  ASSERT_FALSE(
      Run("SELECT 1 AS a; SELECT name, name FROM people WHERE id = 0; -- end").failure);
  // The later SELECT replaces the title a of the first, and the closing comment does not count as
  // a statement. The repeated title gets :1 so that the two differ.
  EXPECT_EQ(rows.names, (std::vector<std::string>{"name", "name:1"}));
  EXPECT_EQ(rows.rows, (std::vector<std::string>{"Ann|Ann"}));
}

TEST_F(FullQueryTest, AnErrorNamesItsStatementAndPlace) {
  const std::string script = "SELECT 1;\nSELECT nme, age\n  FROM people";
  const auto outcome = Run(script);
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->message, "Error: no such column: nme");
  EXPECT_EQ(outcome.failure->statement, 2);
  EXPECT_EQ(outcome.failure->first_words, "SELECT nme, age FROM people");
  EXPECT_EQ(outcome.failure->reason,
            "full SQL: no such column: nme (at line 2, column 8: \"nme, age\\n  FROM "
            "people\")");
  // The place counts from the start of the whole script, not of its statement: the first line
  // takes 10 bytes and "SELECT " 7, so begin is 17 and end 20.
  EXPECT_EQ(script.substr(outcome.failure->place.begin,
                          outcome.failure->place.end - outcome.failure->place.begin),
            "nme");
  EXPECT_TRUE(rows.names.empty());  // nothing ran
}

TEST_F(FullQueryTest, ThePlaceCountsLatin1Letters) {
  // Each \xE9 is one byte here but two in UTF-8, so a place taken from UTF-8 text unchanged would
  // be 20, two bytes past the 18 where nme begins.
  const std::string script = "SELECT '\xE9\xE9' AS x, nme FROM people";
  const auto outcome = Run(script);
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(script.substr(outcome.failure->place.begin, 3), "nme");
}

TEST_F(FullQueryTest, ATableThatCannotBeReadSaysWhy) {
  folder.Write("broken.xml",
               TableText(R"(<table fields="a" types="integer" lastid="x">)", {}));
  const auto outcome = Run("SELECT * FROM broken");
  ASSERT_TRUE(outcome.failure);
  EXPECT_NE(
      outcome.failure->reason.find("broken.xml is in the folder, but cannot be read"),
      std::string::npos)
      << outcome.failure->reason;
  // The other tables are there all the same.
  EXPECT_FALSE(Run("SELECT COUNT(*) FROM people").failure);
}

// A stop asked for (Ctrl+C) while rows come ends the run as interrupted.
class CancellingSink : public ResultRows {
 public:
  void Row(const std::vector<std::string>& values,
           const std::vector<CellType>& types) override {
    // The request comes from inside the run, at its first row, so the test needs neither a signal
    // nor a second thread and does not hang on timing.
    RequestCancel();
    ResultRows::Row(values, types);
  }
};

TEST_F(FullQueryTest, CtrlCStopsTheRun) {
  testing::TableFileBuilder big(R"(<table fields="id" types="autoinc">)");
  for (int i = 0; i < 5000; ++i) big.Add({std::to_string(i)});
  folder.Write("big.xml", big.Text());
  CancellingSink sink;
  const auto outcome = fullsql::RunFullSql(folder.Path(), "SELECT id FROM big", sink);
  // The request is not tied to one run, so it is cleared before the assertions: a failing
  // ASSERT_TRUE returns at once and would leave it set for later tests.
  ClearCancel();
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->message, "Error: Run interrupted");
  EXPECT_LT(sink.rows.size(), 5000u);
}

}  // namespace
}  // namespace qv
