// The run history: a run's line reads back as the run, whatever bytes its
// text holds; the file stays within its bound keeping the newest runs;
// programs appending at once lose no run; and nothing is written through
// a symbolic link or into anything but a regular file.
#include "app/common/run_history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

namespace qv::app {
namespace {

RunRecord Sample(int n, std::string text = "SELECT 1") {
  RunRecord run;
  run.time = 1767000000 + n;
  run.source = n % 2 ? "shell" : "window";
  run.folder = "/data/db " + std::to_string(n) + "/";
  run.outcome = "ok";
  run.records = n;
  run.text = std::move(text);
  return run;
}

void ExpectSame(const RunRecord& a, const RunRecord& b) {
  EXPECT_EQ(a.time, b.time);
  EXPECT_EQ(a.source, b.source);
  EXPECT_EQ(a.folder, b.folder);
  EXPECT_EQ(a.outcome, b.outcome);
  EXPECT_EQ(a.records, b.records);
  EXPECT_EQ(a.text, b.text);
}

TEST(RunHistoryTest, ARunReadsBackAsItWasWhateverItsTextHolds) {
  testing::TempFolder folder;
  const std::string file = folder.Path() + "state/quorvane/runs";
  RunRecord odd = Sample(1, "SELECT *\r\nFROM t\tWHERE a = 'x\\ny'\n\xe9\xff");
  odd.outcome = "Error: Unknown word in SQL expression";
  odd.records = -1;
  odd.folder = "/tmp/tab\there\\/";
  ASSERT_TRUE(AppendRun(file, odd));
  ASSERT_TRUE(AppendRun(file, Sample(2, "")));
  const std::vector<RunRecord> runs = ReadRuns(file);
  ASSERT_EQ(runs.size(), size_t(2));
  ExpectSame(runs[0], odd);
  ExpectSame(runs[1], Sample(2, ""));
  // One line per run; the folder is made for the user only.
  const std::string bytes = folder.Read("state/quorvane/runs");
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 2);
  struct stat st;
  ASSERT_EQ(::stat((folder.Path() + "state/quorvane").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(RunHistoryTest, LinesThatAreNoRunsArePassedOver) {
  const std::string good = RunLine(Sample(3));
  for (const char* bad :
       {"", "run1", "run2\t1\twindow\t0\tok\t/\tx", "run1\tx\twindow\t0\tok\t/\tx",
        "run1\t1\twindow\t0\tok\t/", "run1\t1\twindow\t0\tok\t/\tbad\\q",
        "run1\t1\twindow\t0\tok\t/\tends in \\"}) {
    EXPECT_FALSE(ParseRunLine(bad)) << bad;
  }
  testing::TempFolder folder;
  // A run cut short by a crash (no LF) and a stray line between runs.
  folder.Write("runs", good + "\ngarbage\n" + good + "\n" + good.substr(0, 20));
  EXPECT_EQ(ReadRuns(folder.Path() + "runs").size(), size_t(2));
  EXPECT_TRUE(ReadRuns(folder.Path() + "missing").empty());
}

TEST(RunHistoryTest, TheFileKeepsWithinItsBoundWithTheNewestRuns) {
  testing::TempFolder folder;
  const std::string file = folder.Path() + "runs";
  const size_t bound = 4096;
  for (int n = 0; n < 200; ++n) ASSERT_TRUE(AppendRun(file, Sample(n), bound));
  EXPECT_LE(folder.Read("runs").size(), bound);
  const std::vector<RunRecord> runs = ReadRuns(file);
  ASSERT_FALSE(runs.empty());
  ExpectSame(runs.back(), Sample(199));
  for (size_t i = 1; i < runs.size(); ++i) EXPECT_EQ(runs[i].time, runs[i - 1].time + 1);
  // No scratch file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                          std::filesystem::directory_iterator()),
            1);
  // A run too long for the bound is not kept, and changes nothing.
  EXPECT_FALSE(AppendRun(file, Sample(500, std::string(bound, 'x')), bound));
  ExpectSame(ReadRuns(file).back(), Sample(199));
}

// Four programs, each appending 100 runs at once. Each opens the file for
// itself, so the lock is taken between them as between processes.
void AppendAtOnce(const std::string& file, size_t bound) {
  std::vector<std::thread> programs;
  std::atomic<int> failed = 0;
  for (int c = 0; c < 4; ++c) {
    programs.emplace_back([&, c] {
      for (int n = 0; n < 100; ++n) {
        if (!AppendRun(file, Sample(c * 1000 + n, std::string(200, char('a' + c))),
                       bound))
          ++failed;
      }
    });
  }
  for (std::thread& program : programs) program.join();
  EXPECT_EQ(failed, 0);
}

TEST(RunHistoryTest, ProgramsAppendingAtOnceLoseNoRun) {
  testing::TempFolder folder;
  // Within the bound: every run is there once, every line whole.
  AppendAtOnce(folder.Path() + "runs", kRunHistoryBytes);
  std::string bytes = folder.Read("runs");
  std::vector<RunRecord> runs = ReadRuns(folder.Path() + "runs");
  ASSERT_EQ(runs.size(), size_t(400));
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 400);
  std::set<int64_t> times;
  for (const RunRecord& run : runs) times.insert(run.time);
  EXPECT_EQ(times.size(), size_t(400));

  // Past a small bound, with trims on the way: the file keeps within it,
  // every line is a whole run and no scratch file is left.
  testing::TempFolder small;
  const size_t bound = 16 * 1024;
  AppendAtOnce(small.Path() + "runs", bound);
  bytes = small.Read("runs");
  runs = ReadRuns(small.Path() + "runs");
  EXPECT_LE(bytes.size(), bound);
  EXPECT_FALSE(runs.empty());
  EXPECT_EQ(size_t(std::count(bytes.begin(), bytes.end(), '\n')), runs.size());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(small.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(RunHistoryTest, NothingIsWrittenThroughALinkOrIntoAFifo) {
  testing::TempFolder folder;
  folder.Write("target", "mine\n");
  ASSERT_EQ(
      ::symlink((folder.Path() + "target").c_str(), (folder.Path() + "runs").c_str()), 0);
  EXPECT_FALSE(AppendRun(folder.Path() + "runs", Sample(1)));
  EXPECT_EQ(folder.Read("target"), "mine\n");
  EXPECT_TRUE(ReadRuns(folder.Path() + "runs").empty());
  ASSERT_EQ(::mkfifo((folder.Path() + "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(AppendRun(folder.Path() + "fifo", Sample(1)));
  EXPECT_TRUE(ReadRuns(folder.Path() + "fifo").empty());
  EXPECT_FALSE(AppendRun("", Sample(1)));
}

TEST(RunHistoryTest, TheStateFolderFollowsXdgStateHome) {
  const char* saved_state = std::getenv("XDG_STATE_HOME");
  const std::string saved = saved_state ? saved_state : "";
  const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("XDG_STATE_HOME", "/var/tmp/st", 1);
  EXPECT_EQ(RunHistoryFile(), "/var/tmp/st/quorvane/runs");
  // A relative one is not taken: the home folder's default is.
  ::setenv("XDG_STATE_HOME", "relative", 1);
  ::setenv("HOME", "/home/u", 1);
  EXPECT_EQ(StateFolder(), "/home/u/.local/state/quorvane/");
  ::setenv("HOME", saved_home.c_str(), 1);
  if (saved_state)
    ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_STATE_HOME");
}

}  // namespace
}  // namespace qv::app
