// Opening a run as records: fields and their sizes, the record buffer
// layout, the empty and failed runs, and refused field names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dataset/dataset_fixture.h"
#include "engine/messages.h"
#include "platform/errors.h"

namespace qv::testing {
namespace {

const std::string kForty(40, 'z');

// id: values 1 long, name 2: size 2. description: name 11, longest value
// 11: size 11. n: value of 40: size 40.
void WriteSizesTable(const TempFolder& db) {
  db.Write(
      "t.xml",
      TableText(
          R"(<table fields="id,description,n" types="autoinc,string,string" lastid="2">)",
          {{"0", "x", kForty}, {"1", "", "ab"}, {"2", "abcdefghijk", "q"}}));
}

TEST_F(QuorvaneTest, ASelectBecomesRecordsOfStringFields) {
  db_.Write("people.xml", PeopleTable());
  Run("SELECT * FROM people");
  EXPECT_TRUE(ds_->Active());
  EXPECT_EQ(FieldNames(), (std::vector<std::string>{"id", "name", "age"}));
  EXPECT_EQ(ds_->RecordCount(), 3);
  EXPECT_EQ(ds_->RecNo(), 1);
  EXPECT_EQ(Walk(), (Records{{"0", "Ann", "42"}, {"1", "bob", "17"}, {"2", "Cy", "30"}}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ds_->FieldDefs[i].DataType, TFieldType::ftString);
    EXPECT_EQ(ds_->FieldDefs[i].FieldNo, i + 1);
    EXPECT_FALSE(ds_->FieldDefs[i].Required);
    EXPECT_EQ(ds_->Fields(i).FieldNo(), i + 1);
  }
  EXPECT_EQ(ds_->LastError(), "");
  EXPECT_TRUE(Probe(*ds_).IsCursorOpen());

  ds_->Close();
  EXPECT_EQ(ds_->FieldCount(), 0);
  EXPECT_EQ(ds_->ResultGrid(), nullptr);
  EXPECT_TRUE(Probe(*ds_).FieldOffsets().empty());
  EXPECT_EQ(Probe(*ds_).FieldList().Count(), 0);
  EXPECT_EQ(ds_->RecordCount(), 0);
  EXPECT_FALSE(Probe(*ds_).IsCursorOpen());
}

TEST_F(QuorvaneTest, FieldsAreSizedToTheLongerOfNameAndValues) {
  WriteSizesTable(db_);
  Run("SELECT * FROM t");
  ASSERT_EQ(ds_->FieldCount(), 3);
  EXPECT_EQ(ds_->Fields(0).Size(), 2);
  EXPECT_EQ(ds_->Fields(1).Size(), 11);
  EXPECT_EQ(ds_->Fields(2).Size(), 40);
  EXPECT_EQ(Probe(*ds_).FieldList().Tag(2), 40);
  EXPECT_EQ(Probe(*ds_).FieldOffsets(), (std::vector<int32_t>{0, 2, 13}));
  EXPECT_EQ(Probe(*ds_).RecordDataSize(), 53);
  EXPECT_EQ(Probe(*ds_).GetRecordSize(), 53u);
  EXPECT_EQ(Probe(*ds_).BookmarkOffset(), 53);
  EXPECT_EQ(Probe(*ds_).RecordBufferSize(), 59);
  EXPECT_EQ(ds_->BookmarkSize(), 4);
}

TEST_F(QuorvaneTest, SlotsHoldValuesWithANulOnlyWhenShorter) {
  WriteSizesTable(db_);
  Run("SELECT * FROM t");
  // A value as long as its slot runs into the next slot with no NUL; a
  // shorter one ends at its NUL; both read back exactly.
  EXPECT_EQ(Walk(),
            (Records{{"0", "x", kForty}, {"1", "", "ab"}, {"2", "abcdefghijk", "q"}}));
  ds_->SetRecNo(2);
  EXPECT_TRUE(ds_->Fields(1).IsNull());  // an empty cell is a field without data
  EXPECT_FALSE(ds_->Fields(2).IsNull());

  TRecordBuffer buffer = Probe(*ds_).AllocRecordBuffer();
  std::memset(buffer, '#', 59);
  Probe(*ds_).InternalFirst();
  ASSERT_EQ(Probe(*ds_).GetRecord(buffer, TGetMode::gmNext, true), TGetResult::grOK);
  EXPECT_EQ(std::string(buffer, 2), std::string("0\0", 2));
  EXPECT_EQ(std::string(buffer + 2, 3),
            std::string("x\0#", 3));  // rest of the slot untouched
  EXPECT_EQ(std::string(buffer + 13, 40), kForty);
  int32_t tag;
  std::memcpy(&tag, buffer + 53, 4);
  EXPECT_EQ(tag, 1);
  EXPECT_EQ(buffer[57], '#');  // the unused byte
  EXPECT_EQ(buffer[58], 0);    // the bookmark flag of an ordinary record
  EXPECT_EQ(Probe(*ds_).GetBookmarkFlag(buffer), TBookmarkFlag::bfCurrent);

  Probe(*ds_).InternalInitRecord(buffer);
  EXPECT_EQ(std::string(buffer, 53), std::string(53, '\0'));
  std::memcpy(&tag, buffer + 53, 4);
  EXPECT_EQ(tag, 1);  // the bookmark is not part of the data area

  Probe(*ds_).SetBookmarkFlag(buffer, TBookmarkFlag::bfEOF);
  EXPECT_EQ(buffer[58], 2);
  const int32_t other = 7;
  Probe(*ds_).SetBookmarkData(buffer, &other);
  int32_t back = 0;
  Probe(*ds_).GetBookmarkData(buffer, &back);
  EXPECT_EQ(back, 7);
  Probe(*ds_).FreeRecordBuffer(buffer);
  EXPECT_EQ(buffer, nullptr);
}

TEST_F(QuorvaneTest, RowTagsAreRecordNumbers) {
  db_.Write("people.xml", PeopleTable());
  Run("SELECT * FROM people");
  const TStrGrid& grid = *ds_->ResultGrid();
  EXPECT_EQ(grid.RowCount, 3);  // the header row is gone
  for (int r = 0; r < 3; ++r) EXPECT_EQ(grid.RowObject(r), r + 1);
}

TEST_F(QuorvaneTest, RecordSizesAreNotCutTo16Bits) {
  const std::string big(70000, 'v');
  db_.Write("t.xml",
            TableText(R"(<table fields="a,b" types="string,string">)", {{big, "w"}}));
  Run("SELECT * FROM t");
  EXPECT_EQ(ds_->Fields(0).Size(), 70000);
  EXPECT_EQ(Probe(*ds_).GetRecordSize(), 70001u);
  EXPECT_EQ(ds_->Fields(0).AsString(), big);
  EXPECT_EQ(ds_->Fields(1).AsString(), "w");
}

TEST_F(QuorvaneTest, AnEmptyScriptOpensWithoutFieldsOrRecords) {
  for (const std::string script : {"", "  # only a comment\n"}) {
    Run(script);
    EXPECT_TRUE(ds_->Active()) << script;
    EXPECT_EQ(ds_->FieldCount(), 0);
    EXPECT_EQ(ds_->RecordCount(), 0);
    EXPECT_EQ(ds_->RecNo(), 0);
    EXPECT_TRUE(ds_->Eof() && ds_->Bof() && ds_->IsEmpty());
    EXPECT_FALSE(Probe(*ds_).IsCursorOpen());
    EXPECT_EQ(ds_->LastError(), "");
    EXPECT_NE(ds_->ResultGrid(), nullptr);  // held for UpdateUndo
    EXPECT_EQ(Walk(), Records{});
    // No record in any mode, and no error even when asked to check.
    TRecordBuffer buffer = Probe(*ds_).AllocRecordBuffer();
    for (TGetMode mode : {TGetMode::gmCurrent, TGetMode::gmNext, TGetMode::gmPrior})
      EXPECT_EQ(Probe(*ds_).GetRecord(buffer, mode, true), TGetResult::grEOF);
    Probe(*ds_).FreeRecordBuffer(buffer);
  }
}

TEST_F(QuorvaneTest, AFailedStatementIsOneRecordInTheFieldResult) {
  Run("foo bar");
  EXPECT_EQ(FieldNames(), std::vector<std::string>{"Result"});
  EXPECT_EQ(ds_->Fields(0).Size(), static_cast<int32_t>(std::strlen(msg::kUnknownWord)));
  EXPECT_EQ(Walk(), Records{{msg::kUnknownWord}});
  EXPECT_EQ(ds_->LastError(), msg::kUnknownWord);

  Run("CREATE TABLE a (id autoinc)");
  Run("DROP TABLE a");
  EXPECT_EQ(Walk(), Records{{msg::kSuccess}});
  EXPECT_EQ(ds_->LastError(), "");  // cleared at the start of every open
}

TEST_F(QuorvaneTest, AnErrorThatEndsTheRunIsDiscarded) {
  db_.Write("people.xml", PeopleTable());
  Run("DROP TABLE");  // a statement cut short
  EXPECT_TRUE(ds_->Active());
  EXPECT_EQ(ds_->FieldCount(), 0);
  EXPECT_EQ(ds_->RecordCount(), 0);

  Run("SELECT * FROM people");  // the dataset recovers on the next run
  EXPECT_EQ(ds_->RecordCount(), 3);

  // A folder that cannot be listed ends the run as well.
  ds_->Close();
  ds_->DataBase = db_.Path() + "missing/";
  ds_->Sql = "SELECT * FROM people";
  ds_->Open();
  EXPECT_TRUE(ds_->Active());
  EXPECT_EQ(ds_->FieldCount(), 0);
}

TEST_F(QuorvaneTest, RepeatedOrEmptyFieldNamesFailTheOpen) {
  db_.Write("people.xml", PeopleTable());
  db_.Write("gap.xml",
            TableText(R"(<table fields="id,,age" types="string,string,string">)",
                      {{"1", "x", "2"}}));
  struct Case {
    std::string script;
    std::string error;
  };
  const Case cases[] = {
      {"SELECT name, name FROM people", "Duplicate field name 'name'"},
      {"SELECT * FROM people AS a, b, A", "Duplicate field name 'A'"},
      {"SELECT * FROM gap", "Field 2 has an empty name"},
  };
  for (const Case& c : cases) {
    ds_->Close();
    ds_->DataBase = db_.Path();
    ds_->Sql = c.script;
    try {
      ds_->Open();
      ADD_FAILURE() << c.script << " opened";
    } catch (const DatabaseError& e) {
      EXPECT_EQ(e.what(), c.error) << c.script;
    }
    EXPECT_FALSE(ds_->Active()) << c.script;
    EXPECT_EQ(ds_->FieldCount(), 0);
    EXPECT_EQ(ds_->ResultGrid(), nullptr);
    EXPECT_EQ(Probe(*ds_).FieldList().Count(), 0);
    EXPECT_TRUE(Probe(*ds_).FieldOffsets().empty());
  }
  Run("SELECT name FROM people");
  EXPECT_EQ(Walk(), (Records{{"Ann"}, {"bob"}, {"Cy"}}));
}

// An open without fields still fetches once, and that clears the data area
// of the active buffer: the buffer must hold the data area it clears, and
// the data area of a dataset without fields is empty, whatever an earlier
// open (refused or not) had set up.
TEST_F(QuorvaneTest, AnOpenWithoutFieldsHasNoDataAreaBeyondItsBuffers) {
  db_.Write("people.xml", PeopleTable());
  for (const std::string before :
       {"SELECT name, age, name FROM people", "SELECT * FROM people"}) {
    ds_ = std::make_unique<TQuorvane>(nullptr, home_.Path());
    ds_->DataBase = db_.Path();
    ds_->Sql = before;
    try {
      ds_->Open();
    } catch (const DatabaseError&) {
    }
    Run("");
    EXPECT_EQ(Probe(*ds_).GetRecordSize(), 0u) << before;
    EXPECT_EQ(Probe(*ds_).RecordBufferSize(), 6) << before;
    EXPECT_TRUE(ds_->IsEmpty());
  }
}

}  // namespace
}  // namespace qv::testing
