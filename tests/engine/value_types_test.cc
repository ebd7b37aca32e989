// A value goes into a table only when its field's type can read it back:
// integer and autoinc fields take whole numbers as the WHERE test reads
// them, float fields decimal numbers, datetime fields dates and times, and
// every other type anything. The empty value is always allowed. INSERT
// and UPDATE refuse any other value before they touch a file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/messages.h"
#include "engine/value_types.h"

namespace qv {
namespace {

using testing::TableText;

TEST(ValueTypes, EachTypeReadsItsOwnValues) {
  const struct {
    const char* type;
    std::vector<std::string> readable;
    std::vector<std::string> unreadable;
  } cases[] = {
      {"integer",
       {"", "42", "-7", "+3", "  12", "007", "0x1F", "$ff", "-2147483648"},
       {"abc", "1.5", "-", "12abc", "12 ", "2147483648", "1e3"}},
      {"AUTOINC", {"0", "17"}, {"x"}},
      {"float",
       {"", "1.5", "-2", "+.5", "5.", "1e5", "2.5E-3", "007"},
       {"abc", "1,5", " 1", "1 ", ".", "-", "e5", "1e", "1e+", "0x10", "inf", "nan",
        "1.5.2"}},
      {"datetime",
       {"", "2024-02-01", "2024-02-01 10:30:00", "2024-02-01T10:30:00.5Z",
        "2024-02-01T10:30+02:00", "01/02/2024", "12:30", "2004"},
       {"tomorrow", "T10:30", " 2024-02-01", "2024_02_01", "2024-02-01 (Mon)"}},
      {"string", {"", "anything <at> all", "1.5"}, {}},
      {"boolean", {"yes", "maybe"}, {}},
  };
  for (const auto& c : cases) {
    const ValueKind kind = KindOfType(c.type);
    for (const std::string& value : c.readable)
      EXPECT_TRUE(Readable(kind, value)) << c.type << " \"" << value << '"';
    for (const std::string& value : c.unreadable)
      EXPECT_FALSE(Readable(kind, value)) << c.type << " \"" << value << '"';
  }
}

const std::string kHeader =
    R"(<table fields="id,name,age,price,born" )"
    R"(types="autoinc,string,integer,float,datetime" lastid="1">)";
const std::string kTable =
    TableText(kHeader, {{"0", "Ann", "42", "9.5", "1980-05-01"},
                        {"1", "bob", "17", "", "2001-12-24 08:00"}});

class ValueRefusalTest : public testing::EngineTest {};

// The statement reports "Error: Definition of values" after a cause naming
// value, field and type; the table stays byte for byte, no backup is made
// and nothing is counted or offered for undo.
TEST_F(ValueRefusalTest, AValueItsFieldCannotReadIsRefusedAndNothingIsTouched) {
  const struct {
    const char* sql;
    const char* cause;
  } cases[] = {
      {"INSERT INTO people VALUES (5, 'Q', \"abc\", 1, 2024)",
       "\"abc\" is not a whole number, and age is an integer field"},
      {"INSERT INTO people (name, age) VALUES ('Q', \"1.5\")",
       "\"1.5\" is not a whole number, and age is an integer field"},
      {"INSERT INTO people (price, name) VALUES (\"12abc\", 'Q')",
       "\"12abc\" is not a decimal number, and price is a float field"},
      {"INSERT INTO people (name, born) VALUES ('Q', \"soon\")",
       "\"soon\" is not a date and time, and born is a datetime field"},
      {"UPDATE people SET age = 'abc' WHERE id = 1",
       "\"abc\" is not a whole number, and age is an integer field"},
      // The tokenizer cuts -5 into "-" and "5": the value is a lone minus.
      {"UPDATE people SET AGE = -5 WHERE id = 0",
       "\"-\" is not a whole number, and age is an integer field"},
      {"UPDATE people SET price = \"1,5\"",
       "\"1,5\" is not a decimal number, and price is a float field"},
      {"UPDATE people SET id = 'x' WHERE name = 'Ann'",
       "\"x\" is not a whole number, and id is an autoinc field"},
      // Refused also when no record would take the value.
      {"UPDATE people SET born = \"never\" WHERE id = 99",
       "\"never\" is not a date and time, and born is a datetime field"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    db_.Write("people.xml", kTable);
    auto grid = Run(c.sql);
    EXPECT_EQ(testing::Items(*grid),
              (std::vector<std::string>{"Result", msg::kDefinitionOfValues, ""}));
    ASSERT_EQ(log_.RunCauses().size(), 1u);
    EXPECT_TRUE(log_.RunCauses()[0].ends_with(std::string("): ") + c.cause))
        << log_.RunCauses()[0];
    EXPECT_EQ(db_.Read("people.xml"), kTable);
    EXPECT_FALSE(db_.Exists("people.xml.bak"));
    EXPECT_EQ(grid->BackupFile, "");
    EXPECT_EQ(grid->Changes.added + grid->Changes.changed, 0);
  }
}

TEST_F(ValueRefusalTest, EmptyValuesReplacedIdsAndOldValuesPass) {
  // A table that already holds a value its field cannot read still takes
  // new records and changes, and reads as before.
  const std::string odd = TableText(kHeader, {{"0", "Ann", "old", "", ""}});
  const struct {
    const char* sql;
    std::vector<std::string> record;  // the record the statement leaves last
    const char* message;
  } cases[] = {
      // The first value goes to the id, which the next id replaces.
      {"INSERT INTO people VALUES (abc, 'Q', '', '', '')", {"2", "Q", "", "", ""}, "2"},
      {"INSERT INTO people VALUES (0, 'Q', 7, \"-2.5e3\", \"2024-02-01 10:30\")",
       {"2", "Q", "7", "-2.5e3", "2024-02-01 10:30"},
       "2"},
      // Dropped values are not stored and so not looked at.
      {"INSERT INTO people (age, age) VALUES (x, 3)", {"2", "", "3", "", ""}, "2"},
      {"UPDATE people SET age = '' WHERE id = 0",
       {"0", "Ann", "", "", ""},
       msg::kSuccess},
      {"UPDATE people SET name = \"1,5\"", {"0", "1,5", "old", "", ""}, msg::kSuccess},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    db_.Write("people.xml", odd);
    EXPECT_EQ(Message(c.sql), c.message);
    auto grid = Run("SELECT * FROM people");
    ASSERT_GE(grid->RowCount, 2);
    std::vector<std::string> last;
    for (int col = 0; col < grid->ColCount; ++col)
      last.push_back(grid->Cell(col, grid->RowCount - 1));
    EXPECT_EQ(last, c.record);
  }
}

}  // namespace
}  // namespace qv
