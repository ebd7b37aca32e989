// The backup step and the rewrite pass shared by every changing statement.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <filesystem>

#include "engine/messages.h"
#include "engine_fixture.h"
#include "platform/errors.h"
#include "platform/fault_injection.h"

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
    return grid_.RewritePass([kind](std::string_view line, TextReader&, TextWriter&) {
      if (TStrGrid::ClassifyLine(line).*kind) throw ListIndexError("injected");
      return false;
    });
  }
  // After a failed pass: the table holds the bytes it held, so does the
  // backup, the undo is offered and no scratch file is left.
  void ExpectUnchanged() {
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
  bool ok = grid_.RewritePass(
      [&](std::string_view line, TextReader& source, TextWriter& target) {
        if (TStrGrid::ClassifyLine(line).header) {
          grid_.ParseHeaderLine(std::string(line));
          return false;
        }
        if (TStrGrid::ClassifyLine(line).record) {
          std::string record(line);
          auto block = grid_.ReadRecordBlock(source, record);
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

TEST_F(RewritePassTest, ABackupThatCannotBeMadeOffersNoUndo) {
  grid_.TableFile = "ghost.xml";  // no such file: nothing to keep as backup
  EXPECT_FALSE(FailAt(&TStrGrid::LineKinds::header));
  EXPECT_EQ(log_.LastError, msg::kFindingTable);
  EXPECT_EQ(grid_.BackupFile, "");
  EXPECT_EQ(db_.Read("people.xml"), original_);
  EXPECT_EQ(db_.Read("people.xml.bak"), "older backup\r\n");
}

TEST_F(RewritePassTest, AFailureWhileALineIsHandledLeavesTheTableAsItWas) {
  for (auto kind : {&TStrGrid::LineKinds::header, &TStrGrid::LineKinds::record,
                    &TStrGrid::LineKinds::closing}) {
    db_.Write("people.xml", original_);
    grid_.BackupFile.clear();
    log_.LastError.clear();
    EXPECT_FALSE(FailAt(kind));
    ExpectUnchanged();
  }
}

TEST_F(RewritePassTest, AWriteThatFailsLeavesTheTableAsItWas) {
  // No file of this process may grow beyond the table's size, so writing
  // the grown table fails: in the middle of the pass, or only when the
  // last bytes are flushed at the close.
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
    bool ok = grid_.RewritePass(
        [extra](std::string_view line, TextReader&, TextWriter& target) {
          if (TStrGrid::ClassifyLine(line).closing)
            target.WriteLine(std::string(extra, 'x'));
          return false;
        });
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(ok) << extra;
    ExpectUnchanged();
  }
}

TEST_F(RewritePassTest, OtherFilesOfTheFolderAreNeverTouched) {
  // Entries whose names a scratch file might have had stay as they are,
  // whether the pass succeeds or fails.
  db_.Write("people.xml.new", "notes\r\n");
  std::filesystem::create_directory(db_.Path() + "people.xml.tmp");
  auto copy = [](std::string_view, TextReader&, TextWriter&) { return false; };
  EXPECT_TRUE(grid_.RewritePass(copy));
  EXPECT_EQ(db_.Read("people.xml"), original_);
  EXPECT_FALSE(FailAt(&TStrGrid::LineKinds::record));
  EXPECT_EQ(db_.Read("people.xml"), original_);
  EXPECT_EQ(db_.Read("people.xml.new"), "notes\r\n");
  EXPECT_EQ(db_.Entries(),
            (std::vector<std::string>{"people.xml", "people.xml.bak", "people.xml.new",
                                      "people.xml.tmp"}));
}

TEST_F(RewritePassTest, AnUnreadableTableLeavesEveryFileAsItWas) {
  // A folder in place of the table file can be neither linked nor copied
  // to the backup name.
  std::filesystem::remove(db_.Path() + "people.xml");
  std::filesystem::create_directory(db_.Path() + "people.xml");
  EXPECT_FALSE(FailAt(&TStrGrid::LineKinds::header));
  EXPECT_EQ(log_.LastError, msg::kFindingTable);
  EXPECT_TRUE(std::filesystem::is_directory(db_.Path() + "people.xml"));
  EXPECT_EQ(db_.Read("people.xml.bak"), "older backup\r\n");
  EXPECT_EQ(grid_.BackupFile, "");
  EXPECT_EQ(db_.Entries(), (std::vector<std::string>{"people.xml", "people.xml.bak"}));
}

ino_t Inode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_ino;
}

// The table file is never moved away or written in place: while the new
// table is written, the table file holds the whole old table, and the
// backup is that very file under its second name.
TEST_F(RewritePassTest, TheTableFileStaysWholeWhileTheNewOneIsWritten) {
  const ino_t old_file = Inode(db_.Path() + "people.xml");
  int lines = 0;
  bool ok =
      grid_.RewritePass([&](std::string_view line, TextReader&, TextWriter& target) {
        ++lines;
        EXPECT_EQ(db_.Read("people.xml"), original_) << "at line " << lines;
        EXPECT_EQ(db_.Read("people.xml.bak"), original_) << "at line " << lines;
        target.WriteLine(std::string(line) + "!");
        return true;
      });
  EXPECT_TRUE(ok);
  EXPECT_EQ(lines, 18);
  EXPECT_EQ(Inode(db_.Path() + "people.xml.bak"), old_file);
  EXPECT_NE(Inode(db_.Path() + "people.xml"), old_file);
  EXPECT_EQ(db_.Read("people.xml.bak"), original_);
  EXPECT_EQ(db_.Entries(), (std::vector<std::string>{"people.xml", "people.xml.bak"}));
}

// A failed pass leaves table and backup as one file; the next change must
// still leave the old table as backup and the new one as table.
TEST_F(RewritePassTest, AChangeAfterAFailedPassKeepsTheTableAsBackup) {
  EXPECT_FALSE(FailAt(&TStrGrid::LineKinds::record));
  ExpectUnchanged();
  TStrGrid next;
  next.DataBasePath = db_.Path();
  next.TableFile = "people.xml";
  log_.LastError.clear();
  EXPECT_TRUE(
      next.RewritePass([](std::string_view line, TextReader&, TextWriter& target) {
        if (!TStrGrid::ClassifyLine(line).closing) return false;
        target.WriteLine("\tnew");
        return false;
      }));
  EXPECT_EQ(next.BackupFile, "people.xml.bak");
  EXPECT_EQ(db_.Read("people.xml.bak"), original_);
  std::string changed = original_;
  changed.insert(changed.size() - std::string("</table>\r\n").size(), "\tnew\r\n");
  EXPECT_EQ(db_.Read("people.xml"), changed);
  EXPECT_EQ(db_.Entries(), (std::vector<std::string>{"people.xml", "people.xml.bak"}));
}

// Where the file system refuses hard links the backup is a copy; a link
// refused for any other reason fails the step and touches nothing.
TEST_F(RewritePassTest, WithoutHardLinksTheBackupIsACopy) {
  auto copy = [](std::string_view, TextReader&, TextWriter&) { return false; };
  for (int error : {EPERM, ENOTSUP, EXDEV}) {
    db_.Write("people.xml", original_);
    db_.Write("people.xml.bak", "older backup\r\n");
    grid_.BackupFile.clear();
    fault::Scope scope;
    fault::FailEvery(fault::Op::kLink, error);
    EXPECT_TRUE(grid_.RewritePass(copy)) << error;
    fault::Stop();
    EXPECT_EQ(grid_.BackupFile, "people.xml.bak");
    EXPECT_EQ(db_.Read("people.xml.bak"), original_);
    EXPECT_EQ(db_.Read("people.xml"), original_);
    EXPECT_NE(Inode(db_.Path() + "people.xml"), Inode(db_.Path() + "people.xml.bak"));
    EXPECT_EQ(db_.Entries(), (std::vector<std::string>{"people.xml", "people.xml.bak"}));
  }
  db_.Write("people.xml.bak", "older backup\r\n");
  grid_.BackupFile.clear();
  fault::Scope scope;
  fault::FailEvery(fault::Op::kLink, EACCES);
  EXPECT_FALSE(grid_.RewritePass(copy));
  fault::Stop();
  EXPECT_EQ(grid_.BackupFile, "");
  EXPECT_EQ(db_.Read("people.xml.bak"), "older backup\r\n");
  EXPECT_EQ(db_.Entries(), (std::vector<std::string>{"people.xml", "people.xml.bak"}));
}

// Scratch files are hidden names ending in ".tmp": no lookup of a table,
// whatever its letter case, ever finds one.
TEST_F(RewritePassTest, ScratchFilesNeverMatchATableLookup) {
  db_.Write(".people.xml.ab12cd.tmp", original_);
  db_.Write(".PEOPLE.XML.0f0f0f.tmp", original_);
  EXPECT_EQ(grid_.FindTableFile("PEOPLE.XML"), "people.xml");
  std::filesystem::remove(db_.Path() + "people.xml");
  EXPECT_EQ(grid_.FindTableFile("PEOPLE.XML"), "");
  EXPECT_EQ(grid_.FindTableFile("people.xml"), "");
}

TEST_F(RewritePassTest, BackupStepReplacesTheOldBackup) {
  EXPECT_TRUE(grid_.BackupStep());
  EXPECT_EQ(grid_.BackupFile, "people.xml.bak");
  EXPECT_EQ(db_.Read("people.xml.bak"), original_);
  EXPECT_FALSE(db_.Exists("people.xml"));
}

}  // namespace
}  // namespace qv
