// A run the engine cannot finish (a statement cut short, a folder that
// cannot be listed) opens without fields, as an empty script does; unlike
// an empty script it reports why through the log.
#include <gtest/gtest.h>

#include <string>

#include "dataset/dataset_fixture.h"

namespace qv::testing {
namespace {

TEST_F(QuorvaneTest, ARunEndedEarlyOpensEmptyAndSaysWhy) {
  struct Case {
    const char* sql;
    const char* last_error;  // a prefix of it; nullptr for none
  } cases[] = {
      {"DROP TABLE", msg::kIncompleteStatement},
      {"CREATE TABLE t (id INT); ;", msg::kIncompleteStatement},
      {"", nullptr},
      {"# only a comment\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    Run(c.sql);
    EXPECT_TRUE(ds_->Active());
    EXPECT_EQ(ds_->FieldCount(), 0);
    EXPECT_EQ(ds_->RecordCount(), 0);
    if (c.last_error) {
      EXPECT_EQ(ds_->LastError(), c.last_error);
      EXPECT_NE(ds_->LogText().find(c.last_error), std::string::npos);
    } else {
      EXPECT_EQ(ds_->LastError(), "");
    }
  }
}

TEST_F(QuorvaneTest, AMissingFolderIsReportedAndNothingIsCreated) {
  ds_->Close();
  ds_->DataBase = db_.Path() + "nosuch/";
  ds_->Sql = "SELECT * FROM people";
  ds_->Open();
  EXPECT_EQ(ds_->FieldCount(), 0);
  EXPECT_EQ(
      ds_->LastError().rfind("Error: Cannot list folder " + db_.Path() + "nosuch/", 0),
      0u)
      << ds_->LastError();
  EXPECT_FALSE(ds_->UpdateUndo());
}

}  // namespace
}  // namespace qv::testing
