// Record buffers after opens that leave no fields, and cursor moves by the
// largest distances.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "dataset/dataset_fixture.h"
#include "platform/errors.h"

namespace qv::testing {
namespace {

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
    EXPECT_EQ(ds_->GetRecordSize(), 0u) << before;
    EXPECT_EQ(ds_->RecordBufferSize(), 6) << before;
    EXPECT_TRUE(ds_->IsEmpty());
  }
}

TEST_F(QuorvaneTest, MovesByTheLargestDistancesStopAtTheEnds) {
  db_.Write("people.xml", PeopleTable());
  Run("SELECT name FROM people");
  ds_->SetRecNo(2);
  EXPECT_EQ(ds_->MoveBy(INT_MIN), -1);
  EXPECT_TRUE(ds_->Bof());
  EXPECT_EQ(ds_->RecNo(), 1);
  EXPECT_EQ(ds_->MoveBy(INT_MAX), 2);
  EXPECT_TRUE(ds_->Eof());
  EXPECT_EQ(ds_->Fields(0).AsString(), "Cy");
}

}  // namespace
}  // namespace qv::testing
