// The fault counter of the file layer: what it counts, which call it makes
// fail, and that every operation reports an injected failure the way it
// reports a real one.
#include "platform/fault_injection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/scratch_file.h"
#include "platform/text_file.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using fault::Op;

// The tests arm a shared fault counter, call the file functions, readers and writers, and check
// both what these report and what is left in the folder. StartCounting only counts, FailAt picks a
// call by its number and FailEvery by its kind. Stop ends the faults but keeps the figures, so
// Failed and Count can be read after it. The fixture writes a.txt before each test, and its
// TearDown disarms the counter even when an assertion ends a test early.
class FaultInjectionTest : public ::testing::Test {
 protected:
  void SetUp() override { Write("a.txt", "one\r\ntwo\r\n"); }
  void TearDown() override { fault::Stop(); }
  void Write(const std::string& name, const std::string& bytes) {
    folder_.Write(name, bytes);
  }
  std::string Read(const std::string& name) { return folder_.Read(name); }
  std::vector<std::string> Entries() { return folder_.Entries(); }
  testing::TempFolder folder_;
  // Members are built in the order they are declared, so this must stay below folder_, whose path
  // it copies.
  std::string dir_ = folder_.Path();
};

TEST_F(FaultInjectionTest, CountsEveryOperationAndFailsOnlyThePickedOne) {
  fault::StartCounting();
  {
    TextReader in(dir_ + "a.txt");
    std::string line;
    while (in.ReadLine(line)) {
    }
    in.Close();
  }
  EXPECT_EQ(fault::Count(Op::kOpen), 1);
  EXPECT_EQ(fault::Count(Op::kRead), 2);  // the bytes, then the end
  EXPECT_EQ(fault::Count(Op::kClose), 1);
  EXPECT_EQ(fault::Count(Op::kStat), 1);  // only a regular file is read
  // One open, one stat, two reads and one close make 5, so no operation of another kind was
  // counted.
  EXPECT_EQ(fault::Count(), 5);
  EXPECT_EQ(fault::Failed(), 0);

  // FileExists makes one stat, so the second call is the one that fails, and the third works again
  // because the fault is used up.
  fault::FailAt(2);
  EXPECT_TRUE(FileExists(dir_ + "a.txt"));
  EXPECT_FALSE(FileExists(dir_ + "a.txt"));
  EXPECT_TRUE(FileExists(dir_ + "a.txt"));
  EXPECT_EQ(fault::Failed(), 1);
  EXPECT_EQ(fault::FirstFailed(), Op::kStat);

  // A sticky fault stays once reached: the second call and those after it fail until Stop.
  fault::FailAt(2, /*sticky=*/true);
  EXPECT_TRUE(FileExists(dir_ + "a.txt"));
  EXPECT_FALSE(FileExists(dir_ + "a.txt"));
  EXPECT_FALSE(FileExists(dir_ + "a.txt"));

  fault::Stop();
  EXPECT_TRUE(FileExists(dir_ + "a.txt"));
  // Arming began a new count, which holds the three calls made under it; the call after Stop is
  // not added.
  EXPECT_EQ(fault::Count(), 3);  // the figures of the last arming stay
}

// Each operation fails at its first call of the given kind, as a real
// failure would: InOutError where the operation raises, false where it
// reports, and nothing half-done left in the folder.
TEST_F(FaultInjectionTest, InjectedFailuresLookLikeRealOnes) {
  struct Case {
    const char* what;
    Op op;
    std::function<void()> call;  // must raise InOutError
  };
  auto read_all = [this] {
    TextReader in(dir_ + "a.txt");
    std::string line;
    while (in.ReadLine(line)) {
    }
  };
  auto write = [this](bool sync) {
    TextWriter out(dir_ + "b.txt");
    out.WriteLine("x");
    if (sync) out.Sync();
    out.Close();
  };
  const std::vector<Case> raising = {
      {"open for reading", Op::kOpen, read_all},
      {"read", Op::kRead, read_all},
      {"create", Op::kOpen, [&] { write(false); }},
      {"write", Op::kWrite, [&] { write(false); }},
      {"close of a writer", Op::kClose, [&] { write(false); }},
      {"sync", Op::kSync, [&] { write(true); }},
      {"list", Op::kList, [this] { ListFolder(dir_); }},
      {"scratch file", Op::kOpen, [this] { ScratchFile::Create(dir_, "a.txt"); }},
      {"copy: read", Op::kRead, [this] { CopyFile(dir_ + "a.txt", dir_ + "c.txt"); }},
      {"copy: write", Op::kWrite, [this] { CopyFile(dir_ + "a.txt", dir_ + "c.txt"); }},
      {"copy: sync", Op::kSync, [this] { CopyFile(dir_ + "a.txt", dir_ + "c.txt"); }},
  };
  for (const Case& c : raising) {
    // The writer cases may leave b.txt behind. Removing it gives each case the same start, and the
    // copy cases, which come last, leave a.txt alone for the Entries check further down.
    std::filesystem::remove(dir_ + "b.txt");
    fault::FailEvery(c.op, 0);
    EXPECT_THROW(c.call(), InOutError) << c.what;
    fault::Stop();
    // FailEvery would fail each call of its kind, so a figure of 1 shows that the operation gave
    // up at the first failure and did not try again.
    EXPECT_EQ(fault::Failed(), 1) << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir_ + "c.txt")) << c.what;
  }
  EXPECT_EQ(Read("a.txt"), "one\r\ntwo\r\n");

  struct Reporting {
    const char* what;
    Op op;
    std::function<bool()> call;  // must give false, errno set
  };
  // Calls that do not return a bool are turned into one, a scratch name that is not empty or an
  // optional that has a value, so that false means failure throughout.
  const std::vector<Reporting> reporting = {
      {"rename", Op::kRename,
       [this] { return RenameFile(dir_ + "a.txt", dir_ + "d.txt"); }},
      {"rename without replacing", Op::kRenameNoReplace,
       [this] { return RenameNoReplace(dir_ + "a.txt", dir_ + "d.txt"); }},
      {"link", Op::kLink, [this] { return LinkFile(dir_ + "a.txt", dir_ + "d.txt"); }},
      {"scratch link", Op::kLink,
       [this] { return !LinkScratchFile(dir_ + "a.txt", dir_, "a.txt").empty(); }},
      {"delete", Op::kDelete, [this] { return DeleteFile(dir_ + "a.txt"); }},
      {"exists", Op::kStat, [this] { return FileExists(dir_ + "a.txt"); }},
      {"sync folder", Op::kSync, [this] { return SyncFolder(dir_); }},
      {"same file", Op::kStat,
       [this] { return SameFile(dir_ + "a.txt", dir_ + "a.txt").has_value(); }},
  };
  for (const Reporting& c : reporting) {
    fault::FailEvery(c.op, 0);
    // A call that succeeds need not reset errno, so it is cleared first; a nonzero value
    // afterwards then comes from this call.
    errno = 0;
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_NE(errno, 0) << c.what;
    fault::Stop();
    // Each case must leave the folder as it found it, since the next one works on a.txt again.
    EXPECT_EQ(Entries(), std::vector<std::string>{"a.txt"}) << c.what;
  }
}

TEST_F(FaultInjectionTest, TheCallsWorkWhenNothingFails) {
  EXPECT_TRUE(LinkFile(dir_ + "a.txt", dir_ + "b.txt"));
  EXPECT_FALSE(LinkFile(dir_ + "a.txt", dir_ + "b.txt"));  // never replaces
  EXPECT_EQ(SameFile(dir_ + "a.txt", dir_ + "b.txt"), true);
  EXPECT_EQ(SameFile(dir_ + "a.txt", dir_ + "none"), false);
  // A missing second file is simply a different one, but without the first there is nothing to
  // compare with, so no answer is given.
  EXPECT_EQ(SameFile(dir_ + "none", dir_ + "a.txt"), std::nullopt);
  Write("c.txt", "c");
  EXPECT_FALSE(RenameNoReplace(dir_ + "c.txt", dir_ + "b.txt"));
  EXPECT_EQ(Read("b.txt"), "one\r\ntwo\r\n");
  EXPECT_TRUE(RenameNoReplace(dir_ + "c.txt", dir_ + "d.txt"));
  EXPECT_EQ(Read("d.txt"), "c");
  // Where the file system can neither rename without replacing nor link,
  // it still never replaces.
  for (bool target_exists : {true, false}) {
    Write("f.txt", "f");
    fault::FailEvery(Op::kRenameNoReplace, EINVAL);
    fault::FailEvery(Op::kLink, EPERM);
    // In the first round d.txt exists and must keep its c, so the move is refused; in the second
    // g.txt is free and receives the f.
    bool moved =
        RenameNoReplace(dir_ + "f.txt", dir_ + (target_exists ? "d.txt" : "g.txt"));
    fault::Stop();
    EXPECT_EQ(moved, !target_exists);
  }
  EXPECT_EQ(Read("d.txt"), "c");
  EXPECT_EQ(Read("g.txt"), "f");
  std::string scratch = LinkScratchFile(dir_ + "a.txt", dir_, "a.txt");
  ASSERT_FALSE(scratch.empty());
  // Searching backwards from position 0 can match only at the start, so this tests a prefix and
  // leaves open what follows ".a.txt.".
  EXPECT_EQ(scratch.rfind(dir_ + ".a.txt.", 0), 0u) << scratch;
  EXPECT_EQ(SameFile(dir_ + "a.txt", scratch), true);
  EXPECT_TRUE(SyncFolder(dir_));
  {
    TextWriter out(dir_ + "e.txt");
    out.WriteLine("synced");
    // A sync in the middle leaves the writer open, and the next line must follow the first with
    // nothing lost or written twice.
    out.Sync();
    out.WriteLine("then more");
    out.Close();
  }
  EXPECT_EQ(Read("e.txt"), "synced\r\nthen more\r\n");
}

}  // namespace
}  // namespace qv
