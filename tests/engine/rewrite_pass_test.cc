// The backup step and the rewrite pass shared by every changing statement.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "engine/messages.h"
#include "engine_fixture.h"
#include "platform/errors.h"

namespace qv {
namespace {

using testing::Crlf;

class RewritePassTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    original_ = testing::PeopleTable();
    db_.Write("people.xml", original_);
    db_.Write("people.xml.bak", "older backup\r\n");
    grid_.DataBasePath = db_.Path();
    grid_.TableFile = "people.xml";
  }
  // A pass whose handler throws at the first line of the given kind.
  bool FailAt(bool TStrGrid::LineKinds::*kind) {
    return grid_.RewritePass([kind](std::string& line, TextReader&, TextWriter&) {
      if (TStrGrid::ClassifyLine(line).*kind) throw ListIndexError("injected");
      return false;
    });
  }
  // After a failed pass: the table holds the backup's bytes, which are the
  // table as it was, the undo is offered and no scratch file is left.
  void ExpectRestored() {
    EXPECT_EQ(db_.Read("people.xml"), original_);
    EXPECT_EQ(db_.Read("people.xml.bak"), original_);
    EXPECT_EQ(grid_.BackupFile, "people.xml.bak");
    EXPECT_EQ(log_.LastError, msg::kFindingTable);
    EXPECT_EQ(db_.Entries(), (std::vector<std::string>{"people.xml", "people.xml.bak"}));
  }

  std::string original_;
  TStrGrid grid_;
};

TEST_F(RewritePassTest, CopiesUnhandledLinesAndKeepsTheOldTableAsBackup) {
  int records = 0;
  bool ok =
      grid_.RewritePass([&](std::string& line, TextReader& source, TextWriter& target) {
        if (TStrGrid::ClassifyLine(line).header) {
          grid_.ParseHeaderLine(line);
          return false;
        }
        if (TStrGrid::ClassifyLine(line).record) {
          auto block = grid_.ReadRecordBlock(source, line);
          ++records;
          if (block.values.Get(1) == "bob") return true;  // left out
          for (int i = 0; i < block.lines.Count(); ++i)
            target.WriteLine(block.lines.Get(i));
          return true;
        }
        return false;
      });
  EXPECT_TRUE(ok);
  EXPECT_EQ(records, 3);
  EXPECT_EQ(
      db_.Read("people.xml"),
      testing::TableText(
          R"(<table fields="id,name,age" types="autoinc,string,integer" lastid="2">)",
          {{"0", "Ann", "42"}, {"2", "Cy", "30"}}));
  EXPECT_EQ(db_.Read("people.xml.bak"), original_);
  EXPECT_EQ(grid_.BackupFile, "people.xml.bak");
  EXPECT_EQ(log_.LastError, "");
  EXPECT_EQ(db_.Entries(), (std::vector<std::string>{"people.xml", "people.xml.bak"}));
}

TEST_F(RewritePassTest, WithoutATableFileNothingIsTouched) {
  grid_.TableFile = "";
  EXPECT_FALSE(FailAt(&TStrGrid::LineKinds::header));
  EXPECT_EQ(log_.LastError, msg::kFindingTable);
  EXPECT_EQ(grid_.BackupFile, "");
  EXPECT_EQ(db_.Read("people.xml.bak"), "older backup\r\n");
}

TEST_F(RewritePassTest, AFailedRenameOffersNoUndo) {
  grid_.TableFile = "ghost.xml";  // no such file: the rename fails
  EXPECT_FALSE(FailAt(&TStrGrid::LineKinds::header));
  EXPECT_EQ(log_.LastError, msg::kFindingTable);
  EXPECT_EQ(grid_.BackupFile, "");
  EXPECT_EQ(db_.Read("people.xml"), original_);
}

TEST_F(RewritePassTest, AFailureWhileALineIsHandledRestoresTheTable) {
  for (auto kind : {&TStrGrid::LineKinds::header, &TStrGrid::LineKinds::record,
                    &TStrGrid::LineKinds::closing}) {
    db_.Write("people.xml", original_);
    grid_.BackupFile.clear();
    log_.LastError.clear();
    EXPECT_FALSE(FailAt(kind));
    ExpectRestored();
  }
}

TEST_F(RewritePassTest, AWriteThatFailsRestoresTheTable) {
  // No file of this process may grow beyond the table's size, so writing
  // the grown table fails: in the middle of the pass, or only when the
  // last bytes are flushed at the close. The restored copy still fits.
  for (size_t extra : {size_t{1} << 20, size_t{3}}) {
    db_.Write("people.xml", original_);
    grid_.BackupFile.clear();
    log_.LastError.clear();
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limit = old;
    limit.rlim_cur = original_.size();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    bool ok =
        grid_.RewritePass([extra](std::string& line, TextReader&, TextWriter& target) {
          if (TStrGrid::ClassifyLine(line).closing)
            target.WriteLine(std::string(extra, 'x'));
          return false;
        });
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(ok) << extra;
    ExpectRestored();
  }
}

TEST_F(RewritePassTest, OtherFilesOfTheFolderAreNeverTouched) {
  // Entries whose names a scratch file might have had stay as they are,
  // whether the pass succeeds or fails.
  db_.Write("people.xml.new", "notes\r\n");
  std::filesystem::create_directory(db_.Path() + "people.xml.tmp");
  auto copy = [](std::string&, TextReader&, TextWriter&) { return false; };
  EXPECT_TRUE(grid_.RewritePass(copy));
  EXPECT_EQ(db_.Read("people.xml"), original_);
  EXPECT_FALSE(FailAt(&TStrGrid::LineKinds::record));
  EXPECT_EQ(db_.Read("people.xml"), original_);
  EXPECT_EQ(db_.Read("people.xml.new"), "notes\r\n");
  EXPECT_EQ(db_.Entries(),
            (std::vector<std::string>{"people.xml", "people.xml.bak", "people.xml.new",
                                      "people.xml.tmp"}));
}

TEST_F(RewritePassTest, AnUnreadableBackupLeavesTheTableAsItWas) {
  // A folder in place of the table file moves to the backup name but cannot
  // be read as lines; it is moved back.
  std::filesystem::remove(db_.Path() + "people.xml");
  std::filesystem::create_directory(db_.Path() + "people.xml");
  EXPECT_FALSE(FailAt(&TStrGrid::LineKinds::header));
  EXPECT_EQ(log_.LastError, msg::kFindingTable);
  EXPECT_TRUE(std::filesystem::is_directory(db_.Path() + "people.xml"));
  EXPECT_FALSE(db_.Exists("people.xml.new"));
  EXPECT_EQ(grid_.BackupFile, "");  // moved back whole: nothing left to undo
}

TEST_F(RewritePassTest, BackupStepReplacesTheOldBackup) {
  EXPECT_TRUE(grid_.BackupStep());
  EXPECT_EQ(grid_.BackupFile, "people.xml.bak");
  EXPECT_EQ(db_.Read("people.xml.bak"), original_);
  EXPECT_FALSE(db_.Exists("people.xml"));
}

}  // namespace
}  // namespace qv
