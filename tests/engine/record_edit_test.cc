// Editing a record: which results can be edited and where their id is,
// the record an id finds, and the UPDATE script, whose every accepted
// value is run and read back as it was typed.
#include "engine/record_edit.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/catalog.h"
#include "engine/engine_fixture.h"
#include "support/table_file.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using testing::TableText;

// Three pets whose field order gives the indexes used in the edits below: 0 id, 1 name, 2 kind, 3
// age. The ids equal the record positions, and lastid is the highest of them.
std::string Pets() {
  return TableText(
      R"(<table fields="id,name,kind,age" types="autoinc,string,string,integer" lastid="2">)",
      {{"0", "Rex", "dog", "7"}, {"1", "Tom", "cat", "3"}, {"2", "Bo", "dog", "2"}});
}

// EditableSource takes the script and the column count of the grid shown. It gives no source
// unless the script's last statement is a SELECT that yields the id of an auto-increment table and
// as many columns as the grid has.
TEST(RecordEdit, FindsTheTableAndTheIdColumnOfASelect) {
  testing::TempFolder db;
  // The capital in the file name shows that the table is found whatever the letter case, and that
  // source->table takes the file's spelling, not the script's.
  db.Write("Pets.xml", Pets());
  db.Write("plain.xml",
           TableText(R"(<table fields="id,name" types="integer,string">)", {{"0", "x"}}));
  struct Case {
    const char* script;
    int columns;
    int id_column;  // -1: not editable
  } cases[] = {
      {"SELECT * FROM pets", 4, 0},
      {"select name, ID from PETS where age > 2 order by name", 2, 1},
      {"SELECT name, kind, id FROM pets AS a, b, c", 3, 2},
      {"DELETE FROM pets WHERE id = 9; SELECT id FROM pets", 1, 0},
      // Without the id, from a table without an auto-increment id, or not a
      // SELECT's result, a row cannot be edited.
      {"SELECT name, age FROM pets", 2, -1},
      {"SELECT * FROM plain", 2, -1},
      {"SELECT * FROM nothing", 1, -1},
      {"SELECT * FROM pets; DELETE FROM pets WHERE id = 9", 1, -1},
      {"SELECT * FROM pets;;", 1, -1},
      {"SELECT * FROM pets", 3, -1},
      {"", 0, -1},
  };
  for (const Case& c : cases) {
    const auto source = EditableSource(db.Path(), c.script, c.columns);
    // id_column counts in the columns of the SELECT, not of the table: for name, kind, id it is 2.
    EXPECT_EQ(source ? source->id_column : -1, c.id_column) << c.script;
  }
  // The comment line and the line end are gone from select_text, which BuildRecordEdit later puts
  // at the end of its script.
  const auto source = EditableSource(db.Path(), "# pets\nSELECT * FROM pets\n", 4);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->table, "Pets");
  EXPECT_EQ(source->select_text, "SELECT * FROM pets");
}

TEST(RecordEdit, FindsTheOneRecordOfAnId) {
  testing::TempFolder db;
  // Rex has two values for three fields, so the lookup must fill the missing age with an empty
  // string; Tom and Twin share the id 1 to make it ambiguous.
  db.Write("pets.xml",
           TableText(R"(<table fields="id,name,age" types="autoinc,string,integer">)",
                     {{"0", "Rex"}, {"1", "Tom", "3"}, {"1", "Twin", "3"}}));
  const auto source = EditableSource(db.Path(), "SELECT * FROM pets", 3);
  ASSERT_TRUE(source);
  const RecordLookup rex = FindRecordById(db.Path(), *source, "0");
  EXPECT_EQ(rex.values, (std::vector<std::string>{"0", "Rex", ""}));
  EXPECT_EQ(rex.fault, "");
  EXPECT_EQ(FindRecordById(db.Path(), *source, "1").fault,
            "2 records of pets have the id 1: an UPDATE would change all");
  EXPECT_EQ(FindRecordById(db.Path(), *source, "7").fault,
            "no record of pets has the id 7");
  EXPECT_EQ(FindRecordById(db.Path(), *source, "x").fault,
            "the id \"x\" is not a whole number");
}

class RecordEditRun : public testing::EngineTest {};

// Every value the edit accepts is stored exactly as typed; the others are
// refused with their reason and the table is left as it was.
TEST_F(RecordEditRun, StoresWhatItAcceptsAndRefusesTheRest) {
  struct Case {
    int field;
    std::string value;
    std::string refusal;  // empty: stored as typed
  } cases[] = {
      {1, "Rexy", ""},
      {1, "", ""},
      {1, "New York", ""},
      {1, "O'Brien", ""},
      {1, "2004-01-05, a;b (c) * d/e: f<g",
       "the value of name holds \"<\", which a table cannot hold"},
      {1, "2004-01-05, a;b (c) * d/e: f=g", ""},
      {1, "it's 1.5 + 2", ""},
      {1, "tab\there", ""},
      {1, "\xE6\xF8\xE5", ""},
      {1, "WHERE", ""},
      {1, "say \"hi\"",
       "the value of name holds a double quote, which no statement can carry"},
      {1, "a\"b", "the value of name holds a double quote, which no statement can carry"},
      {1, "no #1",
       "the value of name holds \"#\", which starts a comment even inside quotes"},
      {1, "two\nlines",
       "the value of name holds a line break, which a table cannot hold"},
      {3, "12", ""},
      {3, "-12", ""},
      {3, "old", "\"old\" is not a whole number, and age is an integer field"},
      {0, "5", "the id itself is not changed here"},
  };
  for (const Case& c : cases) {
    // Written anew for each case, so that a value stored by one case cannot pass for the result of
    // the next.
    db_.Write("pets.xml", Pets());
    const auto source = EditableSource(db_.Path(), "SELECT * FROM pets", 4);
    ASSERT_TRUE(source);
    const RecordEdit edit = BuildRecordEdit(*source, "1", {{c.field, c.value}});
    EXPECT_EQ(edit.refusal, c.refusal) << c.value;
    if (!c.refusal.empty()) {
      EXPECT_EQ(edit.script, "") << c.value;
      continue;
    }
    Run(edit.script);
    EXPECT_EQ(log_.LastError, "") << c.value << "\n" << edit.script;
    EXPECT_EQ(FindRecordById(db_.Path(), *source, "1").values[size_t(c.field)], c.value)
        << edit.script;
    // The others keep their values.
    EXPECT_EQ(FindRecordById(db_.Path(), *source, "0").values,
              (std::vector<std::string>{"0", "Rex", "dog", "7"}));
  }
}

// Values made of the pieces the tokenizer treats apart: every one the edit
// accepts is stored exactly as typed.
TEST_F(RecordEditRun, EveryAcceptedValueIsStoredAsTyped) {
  // A piece that broke out of its quotes would show: WHERE and id = 0 in a value could turn the
  // UPDATE on Rex's record, which is why record 0 is looked at after each run.
  const std::vector<std::string> pieces = {
      "a", " ", "'",  "\t",   "(",     ")",     ",",  ";",      "=", "-",  ".",
      "*", ">", "\\", "\xE9", "WHERE", "ORDER", "BY", "id = 0", "#", "\"", "x y"};
  // The fixed seed gives the same values in each run, so a failure can be repeated.
  std::mt19937 random(26);
  db_.Write("pets.xml", Pets());
  const auto source = EditableSource(db_.Path(), "SELECT * FROM pets", 4);
  ASSERT_TRUE(source);
  int accepted = 0;
  for (int round = 0; round < 150; ++round) {
    std::string value;
    for (size_t n = random() % 7; n > 0; --n) value += pieces[random() % pieces.size()];
    const RecordEdit edit = BuildRecordEdit(*source, "1", {{2, value}});
    if (!edit.refusal.empty()) continue;
    ++accepted;
    Run(edit.script);
    ASSERT_EQ(log_.LastError, "") << edit.script;
    ASSERT_EQ(FindRecordById(db_.Path(), *source, "1").values[2], value) << edit.script;
    ASSERT_EQ(FindRecordById(db_.Path(), *source, "0").values[2], "dog") << edit.script;
  }
  // Guards the loop itself: if the edit refused nearly all values, the checks above would hardly
  // run. More than 50 of the 150 must get through.
  EXPECT_GT(accepted, 50);
}

TEST_F(RecordEditRun, OneUpdatePerChangeThenTheSelect) {
  db_.Write("pets.xml", Pets());
  const auto source = EditableSource(db_.Path(), "SELECT name, id FROM pets", 2);
  ASSERT_TRUE(source);
  // The indexes are those of the table's fields, not of the SELECT's columns: 1 is name and 3 is
  // age, though age is not selected. The changes become statements in the order given, and the
  // SELECT comes last.
  const RecordEdit edit = BuildRecordEdit(*source, "2", {{1, "Bob"}, {3, "4"}});
  EXPECT_EQ(edit.script,
            "UPDATE pets SET name = 'Bob' WHERE id = 2;\r\n"
            "UPDATE pets SET age = '4' WHERE id = 2;\r\n"
            "SELECT name, id FROM pets");
  EXPECT_EQ(BuildRecordEdit(*source, "2", {}).script, "");

  // Names the tokenizer would change are refused.
  EditableResult odd = *source;
  // fields[0] is the id field, whose name goes into the WHERE condition.
  odd.fields[0] = "a";
  EXPECT_EQ(BuildRecordEdit(odd, "2", {{1, "x"}}).refusal,
            "the id field a is a piece of a keyword, and would end the WHERE condition");
  odd = *source;
  // fields[1] is the field to set; odd was copied afresh, so the id's name is good again and
  // cannot be the reason for this refusal.
  odd.fields[1] = "first-name";
  EXPECT_EQ(BuildRecordEdit(odd, "2", {{1, "x"}}).refusal,
            "the statement that sets first-name would not be read as written");
  EXPECT_EQ(BuildRecordEdit(*source, "0x2", {{1, "x"}}).refusal,
            "the id \"0x2\" cannot be written in a condition");
}

}  // namespace
}  // namespace qv
