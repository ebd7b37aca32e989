// Undo after a merge of version control has written the table behind the
// run's back: the merge replaces the table file whole, as any other
// program's change does, so Undo refuses, says why, and keeps both files.
#include <gtest/gtest.h>

#include <string>

#include "dataset/dataset_fixture.h"
#include "engine/table_merge.h"

namespace qv::testing {
namespace {

class UndoAfterMergeTest : public QuorvaneTest {};

TEST_F(UndoAfterMergeTest, UndoRefusesOnceAMergeRewroteTheTable) {
  db_.Write("people.xml", PeopleTable());
  Run("INSERT INTO people (name, age) VALUES ('Dee', 50)");
  ASSERT_TRUE(ds_->UpdateUndo());
  // Theirs changed the first record; the merge writes into our table.
  std::string theirs = PeopleTable();
  theirs.replace(theirs.find("Ann"), 3, "Zoe");
  db_.Write("theirs.xml", theirs);
  db_.Write("base.xml", PeopleTable());
  const MergeOutcome outcome =
      MergeTables(db_.Path() + "base.xml", db_.Path() + "people.xml",
                  db_.Path() + "theirs.xml", db_.Path() + "people.xml");
  ASSERT_TRUE(outcome.Clean());
  const std::string merged = db_.Read("people.xml");
  ASSERT_NE(merged.find("Zoe"), std::string::npos);
  ASSERT_NE(merged.find("Dee"), std::string::npos);
  const std::string backup = db_.Read("people.xml.bak");

  const std::string refused = ds_->Undo();
  EXPECT_NE(refused.find("people.xml"), std::string::npos) << refused;
  EXPECT_EQ(db_.Read("people.xml"), merged);
  EXPECT_EQ(db_.Read("people.xml.bak"), backup);
  EXPECT_FALSE(ds_->UpdateUndo());
}

}  // namespace
}  // namespace qv::testing
