// The backup step and the rewrite pass shared by every changing statement.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "engine/engine_fixture.h"
#include "engine/messages.h"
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
  // After a failed pass: the table and the old backup hold the bytes they
  // held, no undo is offered and no scratch file is left.
  void ExpectUnchanged() {
    EXPECT_EQ(db_.Read("people.xml"), original_);
    EXPECT_EQ(db_.Read("people.xml.bak"), "older backup\r\n");
    EXPECT_EQ(grid_.BackupFile, "");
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
          StringList values;
          std::string raw;
          grid_.ReadRecordBlock(source, line, values, &raw);
          ++records;
          if (values.Get(1) == "bob") return true;  // left out
          target.WriteLine(raw);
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

// Unhandled lines are copied in raw stretches where they end in CR LF;
// the table still comes out as every line read followed by CR LF: lines
// read with LF alone, a last line without a line end, and a line longer
// than the reader's buffer included.
TEST_F(RewritePassTest, CopiedLinesEndInCrLfWhateverTheirEndsWere) {
  const std::string huge(700000, 'h');
  struct Case {
    std::string bytes, table;
  } cases[] = {
      {"a\nb\n", "a\r\nb\r\n"},
      {"a\r\nb\nc\r\n\n", "a\r\nb\r\nc\r\n\r\n"},
      {"a\r\nlast", "a\r\nlast\r\n"},
      {"a\r\nx\r", "a\r\nx\r\r\n"},
      {huge, huge + "\r\n"},
      {huge + "\n", huge + "\r\n"},
      {"<table>\n" + huge + "\r\n</table>", "<table>\r\n" + huge + "\r\n</table>\r\n"},
  };
  for (const auto& c : cases) {
    db_.Write("people.xml", c.bytes);
    auto copy = [](std::string_view, TextReader&, TextWriter&) { return false; };
    EXPECT_TRUE(grid_.RewritePass(copy));
    EXPECT_EQ(db_.Read("people.xml"), c.table) << c.bytes.substr(0, 40);
  }
}

// What a statement makes of a table does not depend on the line ends the
// table was read with: the result from a table with LF line ends, mixed
// ends, no end after its last line, or a value longer than the reader's
// buffer is the result from the same table with CR LF line ends.
TEST_F(RewritePassTest, StatementsGiveTheSameTableWhateverTheLineEnds) {
  std::string rows = original_;
  const std::string tail = "</table>\r\n";
  rows.insert(rows.size() - tail.size(),
              Crlf({"\t<record>", "\t\t<field>3</field>",
                    "\t\t<field>" + std::string(600000, 'v') + "</field>",
                    "\t\t<field>55</field>", "\t</record>"}));
  auto with_ends = [&rows](int kind) {
    std::string out;
    int n = 0;
    for (size_t at = 0; at < rows.size();) {
      const size_t crlf = rows.find("\r\n", at);
      const std::string line = rows.substr(at, crlf - at);
      at = crlf + 2;
      const bool last = at >= rows.size();
      if (kind == 0) out += line + "\n";
      if (kind == 1) out += line + (n++ % 2 ? "\n" : "\r\n");
      if (kind == 2) out += line + (last ? "" : "\r\n");
    }
    return out;
  };
  const char* statements[] = {
      "DELETE FROM people WHERE age < 40",
      "DELETE FROM people WHERE age > 100",
      "UPDATE people SET name = 'Zoe' WHERE age > 40",
      "UPDATE people SET age = 1 WHERE name = 'nobody'",
      "INSERT INTO people (name, age) VALUES ('Di', 25)",
  };
  for (const char* sql : statements) {
    db_.Write("people.xml", rows);
    Run(sql);
    const std::string want = db_.Read("people.xml");
    ASSERT_NE(want, "") << sql;
    for (int kind : {0, 1, 2}) {
      db_.Write("people.xml", with_ends(kind));
      Run(sql);
      EXPECT_EQ(log_.LastError, "") << sql;
      EXPECT_EQ(db_.Read("people.xml"), want) << sql << ", line ends " << kind;
    }
  }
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
// table is written, the table file holds the whole old table and the old
// backup is still there; then the backup is the old table file under its
// second name.
TEST_F(RewritePassTest, TheTableFileStaysWholeWhileTheNewOneIsWritten) {
  const ino_t old_file = Inode(db_.Path() + "people.xml");
  int lines = 0;
  bool ok =
      grid_.RewritePass([&](std::string_view line, TextReader&, TextWriter& target) {
        ++lines;
        EXPECT_EQ(db_.Read("people.xml"), original_) << "at line " << lines;
        EXPECT_EQ(db_.Read("people.xml.bak"), "older backup\r\n") << "at line " << lines;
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

// A table and backup that are one file (left so by a pass whose last
// rename failed): the next change still leaves the old table as backup and
// the new one as table.
TEST_F(RewritePassTest, AChangeOfATableThatIsItsOwnBackupKeepsTheOldTable) {
  std::filesystem::remove(db_.Path() + "people.xml.bak");
  std::filesystem::create_hard_link(db_.Path() + "people.xml",
                                    db_.Path() + "people.xml.bak");
  EXPECT_TRUE(
      grid_.RewritePass([](std::string_view line, TextReader&, TextWriter& target) {
        if (!TStrGrid::ClassifyLine(line).closing) return false;
        target.WriteLine("\tnew");
        return false;
      }));
  EXPECT_EQ(grid_.BackupFile, "people.xml.bak");
  EXPECT_EQ(db_.Read("people.xml.bak"), original_);
  std::string changed = original_;
  changed.insert(changed.size() - std::string("</table>\r\n").size(), "\tnew\r\n");
  EXPECT_EQ(db_.Read("people.xml"), changed);
  EXPECT_EQ(db_.Entries(), (std::vector<std::string>{"people.xml", "people.xml.bak"}));
}

// With each file operation of a pass failing in turn, the pass either
// made its change (old table as backup), or left the table and the old
// backup byte for byte with no undo, or (its last rename failing: a look
// at both names or the rename itself) left the table under both names with
// the backup named: never anything else.
TEST_F(RewritePassTest, TheOldBackupGoesOnlyOnceTheNewTableIsWhole) {
  auto mark = [](std::string_view line, TextReader&, TextWriter& target) {
    target.WriteLine(std::string(line) + "!");
    return true;
  };
  int64_t operations = 0;
  {
    fault::Scope scope;
    fault::StartCounting();
    ASSERT_TRUE(grid_.RewritePass(mark));
    fault::Stop();
    operations = fault::Count();
  }
  const std::string changed = db_.Read("people.xml");
  int made = 0, kept = 0, one_file = 0;
  for (int64_t k = 1; k <= operations; ++k) {
    // Written anew, not in place: the last run may have left one file.
    std::filesystem::remove(db_.Path() + "people.xml");
    std::filesystem::remove(db_.Path() + "people.xml.bak");
    db_.Write("people.xml", original_);
    db_.Write("people.xml.bak", "older backup\r\n");
    grid_.BackupFile.clear();
    bool ok;
    fault::Op failed;
    {
      fault::Scope scope;
      fault::FailAt(k);
      ok = grid_.RewritePass(mark);
      failed = fault::FirstFailed();
    }
    const std::string where = "operation " + std::to_string(k) + " failing";
    EXPECT_EQ(db_.Entries(), (std::vector<std::string>{"people.xml", "people.xml.bak"}))
        << where;
    if (ok) {
      ++made;
      EXPECT_EQ(db_.Read("people.xml"), changed) << where;
      EXPECT_EQ(db_.Read("people.xml.bak"), original_) << where;
    } else if (grid_.BackupFile.empty()) {
      ++kept;
      EXPECT_EQ(db_.Read("people.xml"), original_) << where;
      EXPECT_EQ(db_.Read("people.xml.bak"), "older backup\r\n") << where;
    } else {
      ++one_file;
      EXPECT_TRUE(failed == fault::Op::kStat || failed == fault::Op::kRename) << where;
      EXPECT_EQ(Inode(db_.Path() + "people.xml"), Inode(db_.Path() + "people.xml.bak"))
          << where;
      EXPECT_EQ(db_.Read("people.xml"), original_) << where;
    }
  }
  EXPECT_GT(kept, 0);
  EXPECT_GT(one_file, 0);  // the operations of the last rename
  std::printf("%d fault points: change made %d, files kept %d, table its own backup %d\n",
              static_cast<int>(operations), made, kept, one_file);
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

// A run killed while it made a table (an import into a new table, say)
// leaves its scratch file; any change of that name removes it, even one
// that finds no table.
TEST_F(RewritePassTest, AChangeOfANameRemovesItsLeftScratchFilesTableOrNot) {
  for (const char* script : {"DELETE FROM pets WHERE id = 1", "UPDATE pets SET a = 1",
                             "DROP TABLE pets", "INSERT INTO pets VALUES (1)"}) {
    db_.Write(".pets.xml.ab12cd.tmp", "half a table");
    db_.Write(".other.xml.ab12cd.tmp", "another's");
    Run(script);
    EXPECT_FALSE(db_.Exists(".pets.xml.ab12cd.tmp")) << script;
    EXPECT_TRUE(db_.Exists(".other.xml.ab12cd.tmp")) << script;
  }
}

TEST_F(RewritePassTest, BackupStepReplacesTheOldBackup) {
  EXPECT_TRUE(grid_.BackupStep());
  EXPECT_EQ(grid_.BackupFile, "people.xml.bak");
  EXPECT_EQ(db_.Read("people.xml.bak"), original_);
  EXPECT_FALSE(db_.Exists("people.xml"));
}

}  // namespace
}  // namespace qv
