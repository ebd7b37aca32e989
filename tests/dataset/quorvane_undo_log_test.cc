// The one-step undo state, the log the component owns, and its life: the
// log file at construction, ActiveLog, the error handler, and a second
// instance.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dataset/dataset_fixture.h"
#include "engine/messages.h"
#include "platform/application.h"
#include "platform/errors.h"
#include "platform/file_system.h"

namespace qv::testing {
namespace {

// The tests build on this change: it adds a fourth record to the three of PeopleTable() and leaves
// the earlier table in people.xml.bak, the file Undo puts back.
const char kInsert[] = "INSERT INTO people (name, age) VALUES ('Dee', 50)";

// Starts each test with people.xml in place and keeps its text as read back from disk, so that a
// test can compare the table after Undo byte for byte.
class UndoTest : public QuorvaneTest {
 protected:
  void SetUp() override {
    db_.Write("people.xml", PeopleTable());
    original_ = db_.Read("people.xml");
  }
  std::string original_;
};

TEST_F(UndoTest, UndoPutsTheBackupBackAndForgetsTheState) {
  Run(kInsert);
  ASSERT_TRUE(ds_->UpdateUndo());
  EXPECT_EQ(Probe(*ds_).UndoFolder(), db_.Path());
  EXPECT_EQ(ds_->UndoTable(), "people.xml");
  EXPECT_EQ(Probe(*ds_).UndoBackup(), "people.xml.bak");

  Run("SELECT * FROM people");  // changes nothing: the earlier change stays undoable
  EXPECT_EQ(ds_->RecordCount(), 4);
  EXPECT_TRUE(ds_->UpdateUndo());

  ds_->Undo();
  EXPECT_EQ(db_.Read("people.xml"), original_);
  // The backup is used up by the Undo: people.xml is the only entry left, so no second Undo could
  // start from it.
  EXPECT_EQ(db_.Entries(), std::vector<std::string>{"people.xml"});
  EXPECT_EQ(ds_->RecordCount(), 4);  // the records shown are not refreshed
  EXPECT_FALSE(ds_->UpdateUndo());
  ds_->Close();  // the held grid no longer names the backup
  EXPECT_FALSE(ds_->UpdateUndo());
}

// UpdateUndo is not called before Close here, so Close itself has to take the undo state from the
// result grid before it lets the grid go.
TEST_F(UndoTest, ClosingTakesTheStateOfTheRun) {
  Run(kInsert);
  ds_->Close();
  EXPECT_EQ(Probe(*ds_).UndoBackup(), "people.xml.bak");
  EXPECT_TRUE(ds_->UpdateUndo());
}

// The backup disappears after UpdateUndo has already said yes, so Undo cannot rely on that answer
// and has to cope with the missing file itself.
TEST_F(UndoTest, AMissingBackupDropsTheStateAndTouchesNoFile) {
  Run(kInsert);
  ASSERT_TRUE(ds_->UpdateUndo());
  ASSERT_TRUE(DeleteFile(db_.Path() + "people.xml.bak"));
  const std::string changed = db_.Read("people.xml");
  ds_->Undo();
  EXPECT_EQ(db_.Read("people.xml"), changed);
  EXPECT_EQ(Probe(*ds_).UndoBackup(), "");
  EXPECT_FALSE(ds_->UpdateUndo());
  ds_->Undo();  // nothing to undo
  EXPECT_EQ(db_.Entries(), std::vector<std::string>{"people.xml"});
}

// The INSERT is complete on disk before the cut-short DROP TABLE ends the run, so the dataset
// opens without fields but still has a change to undo.
TEST_F(UndoTest, ARunEndedByAnErrorStillOffersItsUndo) {
  Run(std::string(kInsert) + "; DROP TABLE");
  EXPECT_EQ(ds_->FieldCount(), 0);
  EXPECT_TRUE(ds_->UpdateUndo());
  ds_->Undo();
  EXPECT_EQ(db_.Read("people.xml"), original_);
}

TEST_F(UndoTest, AnOpenRefusedForItsFieldNamesKeepsTheUndoOfItsChange) {
  ds_->DataBase = db_.Path();
  // Field names are compared without regard to case, so name and NAME clash. The clash is found
  // only after the script has run, when the INSERT is already in the table.
  ds_->Sql = std::string(kInsert) + "; SELECT name, NAME FROM people";
  EXPECT_THROW(ds_->Open(), DatabaseError);
  EXPECT_EQ(Probe(*ds_).UndoBackup(), "people.xml.bak");
  EXPECT_TRUE(ds_->UpdateUndo());
  ds_->Undo();
  EXPECT_EQ(db_.Read("people.xml"), original_);
}

TEST_F(QuorvaneTest, TheLogFileIsCreatedEmptyAndTheLogIsActive) {
  // The fixture's own instance goes first, so that the old line is in the file when the next
  // constructor empties it.
  ds_.reset();
  home_.Write("quorvane.log", "old line\r\n");
  ds_ = std::make_unique<TQuorvane>(nullptr, home_.Path());
  EXPECT_EQ(home_.Read("quorvane.log"), "");
  EXPECT_EQ(ActiveLog, &Probe(*ds_).LogFile());
  EXPECT_EQ(Probe(*ds_).LogFile().Path, home_.Path());
  EXPECT_EQ(Probe(*ds_).LogFile().FileName, "quorvane.log");
  EXPECT_EQ(Probe(*ds_).LogFile().Capacity, 10);

  Run("foo bar");
  Run("CREATE TABLE a (id autoinc)");
  const std::string text = ds_->LogText();
  EXPECT_EQ(text, Probe(*ds_).LogFile().Text());
  // The unknown statement logs two entries and the CREATE TABLE one, 2 + 1 = 3. Index 0 is the
  // newest, hence the success message.
  ASSERT_EQ(Probe(*ds_).LogFile().Count(), 3);  // cause, error, success
  const std::string newest = Probe(*ds_).LogFile().Get(0);
  EXPECT_EQ(newest.substr(newest.size() - std::strlen(msg::kSuccess)), msg::kSuccess);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  EXPECT_EQ(home_.Read("quorvane.log"), "");  // the log stays in memory

  ds_.reset();
  EXPECT_EQ(ActiveLog, nullptr);
}

TEST_F(QuorvaneTest, TheDefaultLogFolderIsTheExecutablesFolder) {
  TempFolder exe;
  SetExecutableFolder(exe.Path());
  {
    TQuorvane beside(nullptr);
    EXPECT_EQ(Probe(beside).LogFile().Path, exe.Path());
    EXPECT_TRUE(exe.Exists("quorvane.log"));
  }
  // The executable folder is set for the whole process, so it is reset before other tests run.
  SetExecutableFolder("");
  EXPECT_THROW(TQuorvane(nullptr, home_.Path() + "missing/"), InOutError);
}

// A destructor may clear ActiveLog only while it points to that instance's own log; otherwise
// destroying the older instance would cut off the newer one.
TEST_F(QuorvaneTest, DestroyingOneOfTwoInstancesLeavesTheOtherWorking) {
  auto second = std::make_unique<TQuorvane>(nullptr, home_.Path());
  EXPECT_EQ(ActiveLog, &Probe(*second).LogFile());  // the newest takes ActiveLog over
  ds_.reset();                                      // releases its own log only
  EXPECT_EQ(ActiveLog, &Probe(*second).LogFile());
  second->DataBase = db_.Path();
  second->Sql = "foo bar";
  second->Open();
  EXPECT_EQ(second->LastError(), msg::kUnknownWord);
  second.reset();
  EXPECT_EQ(ActiveLog, nullptr);
}

TEST_F(QuorvaneTest, HandleExceptionHandsTheErrorToTheApplication) {
  std::string shown;
  ExceptionHandler before = SetExceptionHandler([&](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      shown = e.what();
    }
  });
  try {
    throw DatabaseError("Bookmark not found");
  } catch (...) {
    // HandleException takes no argument and picks up the exception being handled, so it has to be
    // called inside a catch block.
    ds_->HandleException();
  }
  // The handler captures the local string by reference, so it must not stay installed after this
  // test returns.
  SetExceptionHandler(before);
  EXPECT_EQ(shown, "Bookmark not found");
}

TEST_F(QuorvaneTest, DestroyingAnOpenDataSetClosesItAndKeepsTheUndoFile) {
  db_.Write("people.xml", PeopleTable());
  Run(kInsert);
  ds_.reset();
  EXPECT_TRUE(db_.Exists("people.xml.bak"));
  EXPECT_EQ(ActiveLog, nullptr);
}

}  // namespace
}  // namespace qv::testing
