// The WHERE condition: how it is taken out of a statement's tokens, how its
// field is found, and how records are tested against it. Statements are
// given as the tokens the tokenizer delivers, so "age >= 30" arrives as
// age, >, = and 30.
#include "engine/eval.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/messages.h"
#include "engine/str_grid.h"
#include "platform/errors.h"

namespace qv {
namespace {

using Tokens = std::vector<std::string>;

StringList ListOf(const Tokens& items) {
  StringList list;
  for (const auto& s : items) list.Add(s);
  return list;
}

std::string Joined(const Tokens& items) {
  std::string out;
  for (const auto& s : items) out += (out.empty() ? "" : " ") + s;
  return out;
}

TEST(LikeMatchesTest, PercentAtEitherEndIsTheOnlyWildcard) {
  struct Case {
    std::string value, pattern;
    bool match;
  };
  const Case cases[] = {
      {"Ann", "%nn%", true},  {"Ann", "%Ann%", true}, {"Ann", "%x%", false},
      {"Ann", "A%", true},    {"ann", "A%", false},   {"Ann", "Ann%", true},
      {"An", "Ann%", false},  {"abab", "%ab", true},  {"abba", "%ab", false},
      {"Ann", "Ann", false},  {"Ann", "%", false},    {"Ann", "%%", false},
      {"%", "%", false},      {"%%", "%%", false},    {"a%b", "%%b", true},
      {"ab", "%%b", false},   {"a_c", "a_%", true},   {"abc", "a_%", false},
      {"100%", "%0%%", true}, {"A%B", "A%B", false},  {"xA%By", "%A%B%", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("[" + c.value + "] LIKE [" + c.pattern + "]");
    EXPECT_EQ(LikeMatches(c.value, c.pattern), c.match);
  }
  EXPECT_THROW(LikeMatches("Ann", ""), ConvertError);
}

// One condition tested against one record of the people table.
struct RecordCase {
  Tokens condition;
  Tokens record;  // id, name, age
  bool result;
  bool reported;  // "Error: in WHERE clause" logged for this record
};

// A statement grid at the header line of the people table (id autoinc,
// name string, age integer), holding one statement's tokens.
class WhereTest : public testing::EngineTest {
 protected:
  std::unique_ptr<TStrGrid> GridFor(const Tokens& tokens) {
    auto grid = std::make_unique<TStrGrid>();
    grid->Parser.Clear();
    for (const auto& t : tokens) grid->Parser.Add(t);
    grid->FieldNames = ListOf({"id", "name", "age"});
    grid->FieldTypes = ListOf({"autoinc", "string", "integer"});
    return grid;
  }

  // SELECT * FROM person WHERE <condition>, its condition built as the
  // executor builds it when it meets the header line.
  std::unique_ptr<TStrGrid> SelectWhere(const Tokens& condition) {
    Tokens tokens = {"SELECT", "*", "FROM", "person", "WHERE"};
    tokens.insert(tokens.end(), condition.begin(), condition.end());
    auto grid = GridFor(tokens);
    grid->Where = grid->BuildCondition();
    return grid;
  }

  void ClearLog() {
    log_.Clear();
    log_.LastError.clear();
  }

  // Each case on a fresh statement and a fresh log.
  void ExpectRecordCases(const std::vector<RecordCase>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(Joined(c.condition) + " on [" + Joined(c.record) + "]");
      ClearLog();
      auto grid = SelectWhere(c.condition);
      ASSERT_NE(grid->Where, nullptr);
      EXPECT_EQ(grid->RecordMatches(ListOf(c.record)), c.result);
      EXPECT_EQ(log_.LastError, c.reported ? msg::kInWhere : "");
      EXPECT_EQ(LinesWithoutCauses(), c.reported ? 1 : 0);
    }
  }
};

TEST_F(WhereTest, WorkedExamples) {
  const std::vector<RecordCase> cases = {
      {{"age", ">", "30"}, {"1", "Ann", "42"}, true, false},
      {{"age", ">", "30"}, {"2", "Bob", ""}, false, false},
      {{"age", ">", "30"}, {"3", "Cy", "x"}, false, true},
      {{"name", "=", "'Ann'"}, {"4", "ann", "20"}, false, false},
      {{"name", ">", "'B'"}, {"5", "Bob", "20"}, true, false},
      {{"name", ">", "'B'"}, {"6", "bob", "20"}, true, false},
      {{"name", "LIKE", "'%nn%'"}, {"1", "Ann", "42"}, true, false},
      {{"name", "LIKE", "'A%'"}, {"7", "ann", "30"}, false, false},
      {{"name", "LIKE", "'%ab'"}, {"8", "abab", "30"}, true, false},
      {{"name", "LIKE", "'Ann'"}, {"1", "Ann", "42"}, false, false},
      {{"age", "LIKE", "'4%'"}, {"1", "Ann", "42"}, false, false},
      // age >= 30: the operator is ">" and the value the equals sign.
      {{"age", ">", "=", "30"}, {"1", "Ann", "42"}, false, true},
      // age > -5: the value is the minus sign.
      {{"age", ">", "-", "5"}, {"1", "Ann", "42"}, false, true},
      // AND is no operator of the dialect: only id = 1 is tested.
      {{"id", "=", "1", "AND", "age", "=", "3"}, {"1", "Ann", "42"}, true, false},
  };
  ExpectRecordCases(cases);
}

TEST_F(WhereTest, ValuesOperatorsAndOrders) {
  const std::vector<RecordCase> cases = {
      // Quotes: the first and the last character go, whatever the last is.
      {{"name", "=", "Ann"}, {"1", "Ann", "42"}, true, false},
      {{"name", "=", "\"Ann\""}, {"1", "Ann", "42"}, true, false},
      {{"name", "=", "'abc"}, {"1", "ab", "42"}, true, false},
      {{"name", "=", "'Ann\""}, {"1", "Ann", "42"}, true, false},
      {{"name", "=", "''"}, {"1", "Ann", "42"}, false, false},
      {{"name", "=", "'"}, {"1", "Ann", "42"}, false, false},
      {{"age", "=", "''"}, {"1", "Ann", "42"}, false, true},
      {{"name", "LIKE", "''"}, {"1", "Ann", "42"}, false, true},
      {{"name", "LIKE", "'%'"}, {"1", "%", "42"}, false, false},
      {{"name", "LIKE", "'%%'"}, {"1", "%%", "42"}, false, false},
      // Text order: unsigned bytes, letter case counts, a prefix is smaller.
      {{"name", ">", "z"}, {"1", "\xE9t\xE9", "42"}, true, false},
      {{"name", "<", "z"}, {"1", "\xE9t\xE9", "42"}, false, false},
      {{"name", "<", "'Anna'"}, {"1", "Ann", "42"}, true, false},
      {{"name", ">", "'Anna'"}, {"1", "Ann", "42"}, false, false},
      {{"name", "<", "'a'"}, {"1", "Z", "42"}, true, false},
      {{"name", "<", "'100'"}, {"1", "42", "42"}, false, false},
      // Every other type compares whole numbers, not texts.
      {{"age", "<", "100"}, {"1", "Ann", "42"}, true, false},
      {{"id", ">", "9"}, {"10", "Ann", "42"}, true, false},
      {{"age", "=", "'42'"}, {"1", "Ann", "42"}, true, false},
      {{"age", "=", "$2A"}, {"1", "Ann", "42"}, true, false},
      {{"age", "=", "42"}, {"1", "Ann", "  42"}, true, false},
      {{"age", "=", "42"}, {"1", "Ann", "042"}, true, false},
      {{"age", "<", "1.5"}, {"1", "Ann", "1"}, false, true},
      {{"age", ">", "0"}, {"1", "Ann", "2147483648"}, false, true},
      // Operators are exact texts; an unknown one qualifies nothing and,
      // since nothing is converted, reports nothing.
      {{"name", "like", "'A%'"}, {"1", "Ann", "42"}, false, false},
      {{"age", "!", "x"}, {"1", "Ann", "42"}, false, false},
      {{"name", "AND", "x"}, {"1", "Ann", "42"}, false, false},
  };
  ExpectRecordCases(cases);
}

TEST_F(WhereTest, EmptyRecordValueNeverQualifiesAndReportsNothing) {
  // With a value these would qualify, report or raise; with an empty one
  // the record simply does not qualify.
  const std::vector<Tokens> cases = {
      {"age", ">", "x"},
      {"age", "<", "x"},
      {"age", "=", "x"},
      {"age", "LIKE", "x"},
      {"name", ">", "'A'"},
      {"name", "<", "z"},
      {"name", "=", "''"},
      {"name", "LIKE", "''"},
      {"name", "LIKE", "'%'"},
      {"name", "?", "x"},
      {"name"},
      {"age", "="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c));
    ClearLog();
    auto grid = SelectWhere(c);
    EXPECT_FALSE(grid->RecordMatches(ListOf({"1", "", ""})));
    EXPECT_EQ(LinesWithoutCauses(), 0);
    EXPECT_EQ(log_.LastError, "");
  }
}

TEST_F(WhereTest, FailedTestIsReportedPerRecordAndTheStatementGoesOn) {
  auto grid = SelectWhere({"age", ">", "30"});
  EXPECT_FALSE(grid->RecordMatches(ListOf({"0", "Ann", "forty"})));
  EXPECT_FALSE(grid->RecordMatches(ListOf({"1", "Bob", ""})));
  EXPECT_TRUE(grid->RecordMatches(ListOf({"2", "Cy", "42"})));
  EXPECT_FALSE(grid->RecordMatches(ListOf({"3", "Di", "4.2"})));
  EXPECT_EQ(LinesWithoutCauses(), 2);
  EXPECT_EQ(NewestLogText(), msg::kInWhere);
  EXPECT_EQ(log_.LastError, msg::kInWhere);
}

TEST_F(WhereTest, OnlyStringTypeComparesAsText) {
  // 42 < 100 holds for whole numbers but not for texts.
  struct Case {
    std::string type;
    bool as_number;
  };
  const Case cases[] = {{"string", false},  {"STRING", false}, {"String", false},
                        {"autoinc", true},  {"integer", true}, {"float", true},
                        {"datetime", true}, {"boolean", true}, {"strings", true},
                        {"varchar", true},  {"", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("type: [" + c.type + "]");
    auto grid = GridFor({"SELECT", "*", "FROM", "t", "WHERE", "n", "<", "100"});
    grid->FieldNames = ListOf({"n"});
    grid->FieldTypes = ListOf({c.type});
    grid->Where = grid->BuildCondition();
    EXPECT_EQ(grid->RecordMatches(ListOf({"42"})), c.as_number);
  }
  EXPECT_EQ(LinesWithoutCauses(), 0);
}

TEST_F(WhereTest, FieldWithoutTypeNameIsReportedPerRecord) {
  auto grid = GridFor({"DELETE", "FROM", "person", "WHERE", "age", "=", "42"});
  grid->FieldTypes = ListOf({"autoinc", "string"});
  grid->Where = grid->BuildCondition();
  EXPECT_FALSE(grid->RecordMatches(ListOf({"0", "Ann", "42"})));
  EXPECT_FALSE(grid->RecordMatches(ListOf({"1", "Bob", "42"})));
  EXPECT_EQ(LinesWithoutCauses(), 2);
  EXPECT_EQ(log_.LastError, msg::kInWhere);
}

TEST_F(WhereTest, StatementWithoutWhereHasNoConditionAndEveryRecordQualifies) {
  auto grid = GridFor({"SELECT", "*", "FROM", "person", "ORDER BY", "name"});
  grid->Where = grid->BuildCondition();
  EXPECT_EQ(grid->Where, nullptr);
  EXPECT_TRUE(grid->RecordMatches(ListOf({"0", "", ""})));
  EXPECT_TRUE(grid->RecordMatches(StringList()));
  EXPECT_EQ(LinesWithoutCauses(), 0);
}

TEST_F(WhereTest, ConditionEndsAtTheFirstPieceOfTheStopText) {
  struct Case {
    Tokens statement;
    Tokens condition;
  };
  const Case cases[] = {
      // ORDER BY is merged into one token, which is no piece of the text:
      // it and its column are held, and never read.
      {{"SELECT", "*", "FROM", "person", "WHERE", "name", "=", "'x'", "ORDER BY", "age"},
       {"name", "=", "'x'", "ORDER BY", "age"}},
      {{"SELECT", "*", "FROM", "person", "WHERE", "name", "=", "x", "ORDER", "age"},
       {"name", "=", "x"}},
      {{"SELECT", "*", "FROM", "person", "WHERE", "name", "=", "x", "OR", "age", "=",
        "3"},
       {"name", "=", "x"}},
      {{"SELECT", "*", "FROM", "person", "WHERE", "name", "=", "x", ",", "age"},
       {"name", "=", "x"}},
      {{"SELECT", "*", "FROM", "person", "WHERE", "name", "IN", "x"}, {"name"}},
      {{"SELECT", "*", "FROM", "person", "WHERE", "name", "=", "DATE"}, {"name", "="}},
      {{"SELECT", "*", "FROM", "person", "WHERE", "name", "=", "A"}, {"name", "="}},
      {{"SELECT", "*", "FROM", "person", "WHERE", "name", "=", "VALUE"}, {"name", "="}},
      {{"SELECT", "*", "FROM", "person", "WHERE", "name", "=", "x", "GROUP", "name"},
       {"name", "=", "x"}},
      {{"SELECT", "*", "FROM", "person", "WHERE", "name", "=", "x", "WHERE", "age"},
       {"name", "=", "x"}},
      // The test is case-sensitive, and quotes are in no piece of the text.
      {{"SELECT", "*", "FROM", "person", "WHERE", "name", "=", "order"},
       {"name", "=", "order"}},
      {{"SELECT", "*", "FROM", "person", "WHERE", "name", "=", "'ORDER'"},
       {"name", "=", "'ORDER'"}},
      {{"SELECT", "*", "FROM", "person", "WHERE", "name", "=", "\"A,B\""},
       {"name", "=", "\"A,B\""}},
      // LIKE is no piece of the text; neither is AND.
      {{"SELECT", "*", "FROM", "person", "WHERE", "name", "LIKE", "'A%'", "DESC"},
       {"name", "LIKE", "'A%'"}},
      {{"SELECT", "*", "FROM", "person", "WHERE", "id", "=", "1", "AND", "age", "=", "3"},
       {"id", "=", "1", "AND", "age", "=", "3"}},
      // The first WHERE in any letter case starts the condition.
      {{"UPDATE", "person", "SET", "name", "=", "x", "where", "id", "=", "2"},
       {"id", "=", "2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.statement));
    ClearLog();
    auto grid = GridFor(c.statement);
    auto where = grid->BuildCondition();
    ASSERT_NE(where, nullptr);
    EXPECT_EQ(testing::Items(where->Condition), c.condition);
    EXPECT_EQ(where->FieldNames, &grid->FieldNames);
    EXPECT_EQ(where->FieldTypes, &grid->FieldTypes);
    EXPECT_EQ(LinesWithoutCauses(), 0);
  }
}

TEST_F(WhereTest, FieldIsFoundIgnoringLetterCaseFirstMatchWinning) {
  struct Case {
    Tokens names;
    std::string field;
    int index;
  };
  const Case cases[] = {
      {{"id", "name", "age"}, "name", 1}, {{"id", "name", "age"}, "NAME", 1},
      {{"id", "name", "age"}, "Age", 2},  {{"id", "Name", "NAME"}, "name", 1},
      {{"id", "", "age"}, "age", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    auto grid = GridFor({"DELETE", "FROM", "person", "WHERE", c.field, "=", "1"});
    grid->FieldNames = ListOf(c.names);
    auto where = grid->BuildCondition();
    EXPECT_EQ(where->FieldIndex, c.index);
  }
  EXPECT_EQ(LinesWithoutCauses(), 0);
}

TEST_F(WhereTest, UnknownFieldIsReportedOnceAndFailsTheFirstRecordTested) {
  auto grid = SelectWhere({"city", "=", "'Rome'"});
  ASSERT_NE(grid->Where, nullptr);
  EXPECT_EQ(grid->Where->FieldIndex, -1);
  EXPECT_EQ(log_.LastError, msg::kUnknownWhereField);
  EXPECT_EQ(LinesWithoutCauses(), 1);
  EXPECT_THROW(grid->RecordMatches(ListOf({"0", "Ann", "42"})), ListIndexError);
  EXPECT_EQ(LinesWithoutCauses(), 1);
}

TEST_F(WhereTest, EmptyConditionFailsAtTheHeaderLine) {
  // WHERE last, or a first condition token that ends the condition at once
  // (a field called date arrives as DATE).
  const std::vector<Tokens> cases = {
      {"DELETE", "FROM", "person", "WHERE"},
      {"DELETE", "FROM", "person", "WHERE", "DATE", "=", "5"},
      {"SELECT", "*", "FROM", "person", "WHERE", ",", "name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c));
    auto grid = GridFor(c);
    EXPECT_THROW(grid->BuildCondition(), ListIndexError);
  }
  EXPECT_EQ(LinesWithoutCauses(), 0);

  // A table without fields never reads the condition: the field is unknown.
  auto grid = GridFor({"DELETE", "FROM", "person", "WHERE"});
  grid->FieldNames.Clear();
  grid->FieldTypes.Clear();
  auto where = grid->BuildCondition();
  ASSERT_NE(where, nullptr);
  EXPECT_EQ(where->FieldIndex, -1);
  EXPECT_EQ(log_.LastError, msg::kUnknownWhereField);
}

TEST_F(WhereTest, ShortConditionFailsOnTheFirstRecordWithAValue) {
  for (const Tokens& c : {Tokens{"name"}, Tokens{"name", "="}}) {
    SCOPED_TRACE(Joined(c));
    auto grid = SelectWhere(c);
    EXPECT_FALSE(grid->RecordMatches(ListOf({"0", "", "42"})));
    EXPECT_THROW(grid->RecordMatches(ListOf({"1", "Ann", "42"})), ListIndexError);
  }
  EXPECT_EQ(LinesWithoutCauses(), 0);
}

TEST_F(WhereTest, TypedConditionsArriveAsTheTablesAboveGiveThem) {
  struct Case {
    std::string typed;
    Tokens condition;
  };
  const Case cases[] = {
      {"age >= 30", {"age", ">", "=", "30"}},
      {"age > -5", {"age", ">", "-", "5"}},
      {"name like '%nn%'", {"name", "LIKE", "'%nn%'"}},
      {"id=1 AND age = 3", {"id", "=", "1", "AND", "age", "=", "3"}},
      {"name = 'x' ORDER BY age", {"name", "=", "'x'", "ORDER BY", "age"}},
      {"name = 'Ann' or age = 3", {"name", "=", "'Ann'"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    auto grid = GridFor({});
    grid->Parser.Parse("select * from person where " + c.typed);
    ASSERT_NE(grid->Parser.Statement(0), nullptr);
    grid->Parser.Assign(*grid->Parser.Statement(0));
    auto where = grid->BuildCondition();
    ASSERT_NE(where, nullptr);
    EXPECT_EQ(testing::Items(where->Condition), c.condition);
  }

  // A field called date arrives as DATE and ends the condition at once.
  auto grid = GridFor({});
  grid->Parser.Parse("DELETE FROM t WHERE date = 5");
  grid->Parser.Assign(*grid->Parser.Statement(0));
  grid->FieldNames = ListOf({"date"});
  grid->FieldTypes = ListOf({"integer"});
  EXPECT_THROW(grid->BuildCondition(), ListIndexError);
}

TEST(EvalTest, ConditionWithoutRecordFailsInsteadOfCrashing) {
  tEval where;
  where.Condition = ListOf({"name", "=", "x"});
  where.FieldIndex = 0;
  EXPECT_THROW(where.Matches(), ListIndexError);
}

}  // namespace
}  // namespace qv
