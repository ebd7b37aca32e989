// Several runner processes changing one folder at the same time, one
// statement per run as a user's scripts would: every change a run
// acknowledged (exit status 0) is in the table afterwards, no id is handed
// out twice, no scratch file is left, and a run killed while it holds the
// folder's lock does not keep the folder locked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/program_runner.h"
#include "durability/stored_table.h"

extern char** environ;

namespace qv::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Runs per program; each change puts the table on disk, so the count is
// kept small enough for a quick suite. QUORVANE_CONCURRENCY_RUNS=<n> sets
// another count (100 gives the figures of a longer run).
int RunsPerProgram(int fallback) {
  if (const char* n = std::getenv("QUORVANE_CONCURRENCY_RUNS"))
    return std::max(5, std::atoi(n));
  return fallback;
}

ProgramRun Quorvane(const TempFolder& db, const std::string& sql) {
  return RunProgram({"--db", db.Path(), "--format", "csv", "-e", sql});
}

// The id an INSERT run printed ("Result", then the id), or -1.
long PrintedId(const ProgramRun& run) {
  if (run.status != 0 || run.out.rfind("Result\n", 0) != 0) return -1;
  try {
    return std::stol(run.out.substr(7));
  } catch (const std::exception&) {
    return -1;
  }
}

// Runs `workers` threads, each calling `work(worker)`.
template <typename Work>
void InParallel(int workers, Work work) {
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) threads.emplace_back(work, w);
  for (std::thread& t : threads) t.join();
}

StoredTable Stored(const TempFolder& db, const std::string& file) {
  return ReadStoredTable(db.Read(file));
}

TEST(ConcurrencyTest, ProgramsInsertingAtOnceLoseNoRecordAndShareNoId) {
  constexpr int kPrograms = 6;
  const int kInserts = RunsPerProgram(50);
  TempFolder db;
  ASSERT_EQ(Quorvane(db, "CREATE TABLE t (id INT AUTO_INCREMENT, name TEXT)").status, 0);

  std::mutex mutex;
  std::vector<long> ids;
  std::set<std::string> acknowledged;
  int failed = 0;
  InParallel(kPrograms, [&](int worker) {
    for (int i = 0; i < kInserts; ++i) {
      const std::string name = "w" + std::to_string(worker) + "n" + std::to_string(i);
      const ProgramRun run = Quorvane(db, "INSERT INTO t (name) VALUES ('" + name + "')");
      const long id = PrintedId(run);
      std::lock_guard<std::mutex> hold(mutex);
      if (id < 0) {
        ++failed;
        continue;
      }
      ids.push_back(id);
      acknowledged.insert(name);
    }
  });

  const StoredTable table = Stored(db, "T.xml");
  ASSERT_TRUE(table.whole);
  std::set<std::string> stored_ids, stored_names;
  int lost = 0;
  for (const auto& record : table.records) {
    ASSERT_EQ(record.size(), 2u);
    EXPECT_TRUE(stored_ids.insert(record[0]).second) << "id " << record[0] << " twice";
    EXPECT_TRUE(stored_names.insert(record[1]).second) << record[1] << " twice";
  }
  for (const std::string& name : acknowledged) lost += !stored_names.count(name);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(std::set<long>(ids.begin(), ids.end()).size(), ids.size()) << "an id twice";
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(table.records.size(), acknowledged.size());
  EXPECT_EQ(ScratchFilesIn(db.Path()), std::vector<std::string>{});
  std::printf(
      "concurrency: %d programs x %d INSERTs: %zu acknowledged, %d failed, %zu stored, "
      "%d lost, %zu distinct ids handed out, %zu scratch files left\n",
      kPrograms, kInserts, acknowledged.size(), failed, table.records.size(), lost,
      std::set<long>(ids.begin(), ids.end()).size(), ScratchFilesIn(db.Path()).size());
}

// Each program inserts, updates and deletes its own records of table a,
// and inserts into b, which the programs drop and create anew now and
// then (in the first three quarters of the runs). Table a must end exactly
// as the acknowledged changes say; an acknowledged insert into b must be
// there unless a DROP of b may have come after it.
TEST(ConcurrencyTest, MixedChangesOfTwoTablesKeepEveryAcknowledgedChange) {
  constexpr int kPrograms = 4;
  const int kRuns = RunsPerProgram(40);
  TempFolder db;
  ASSERT_EQ(Quorvane(db,
                     "CREATE TABLE a (id INT AUTO_INCREMENT, name TEXT, n INT); "
                     "CREATE TABLE b (id INT AUTO_INCREMENT, name TEXT)")
                .status,
            0);

  struct Insert {
    std::string name;
    Clock::time_point start;
  };
  std::mutex mutex;
  std::map<std::string, std::string> expected_a;  // name -> n
  std::vector<Insert> b_inserts;
  Clock::time_point last_drop_end{};
  int runs = 0, acknowledged = 0;
  InParallel(kPrograms, [&](int worker) {
    std::vector<std::string> mine;  // this program's records of a, oldest first
    for (int i = 0; i < kRuns; ++i) {
      const std::string tag = "p" + std::to_string(worker) + "n" + std::to_string(i);
      std::string sql;
      int kind = i % 5;
      if ((kind == 2 || kind == 3) && mine.empty()) kind = 0;
      if (kind <= 1)
        sql = "INSERT INTO a (name, n) VALUES ('" + tag + "', 0)";
      else if (kind == 2)
        sql = "UPDATE a SET n = " + std::to_string(i) + " WHERE name = '" + mine.back() +
              "'";
      else if (kind == 3)
        sql = "DELETE FROM a WHERE name = '" + mine.front() + "'";
      else if (i % 3 == 0 && i < kRuns * 3 / 4)
        sql = "DROP TABLE b; CREATE TABLE b (id INT AUTO_INCREMENT, name TEXT)";
      else
        sql = "INSERT INTO b (name) VALUES ('" + tag + "')";
      const Clock::time_point start = Clock::now();
      const ProgramRun run = Quorvane(db, sql);
      const bool ok = run.status == 0;
      std::lock_guard<std::mutex> hold(mutex);
      ++runs;
      acknowledged += ok;
      if (kind == 4 && i % 3 == 0 && i < kRuns * 3 / 4) {
        last_drop_end = std::max(last_drop_end, Clock::now());
        continue;
      }
      if (!ok) {
        // A change of a never fails; b may be missing for a moment.
        EXPECT_EQ(kind, 4) << sql << "\n" << run.err;
        continue;
      }
      if (kind <= 1) {
        expected_a[tag] = "0";
        mine.push_back(tag);
      } else if (kind == 2) {
        expected_a[mine.back()] = std::to_string(i);
      } else if (kind == 3) {
        expected_a.erase(mine.front());
        mine.erase(mine.begin());
      } else {
        b_inserts.push_back({tag, start});
      }
    }
  });

  const StoredTable a = Stored(db, "A.xml");
  ASSERT_TRUE(a.whole);
  std::map<std::string, std::string> stored_a;
  std::set<std::string> ids;
  for (const auto& record : a.records) {
    ASSERT_EQ(record.size(), 3u);
    EXPECT_TRUE(ids.insert(record[0]).second) << "id " << record[0] << " twice in a";
    stored_a[record[1]] = record[2];
  }
  EXPECT_EQ(stored_a, expected_a);

  const StoredTable b = Stored(db, "B.xml");
  ASSERT_TRUE(b.whole);
  std::set<std::string> stored_b;
  ids.clear();
  for (const auto& record : b.records) {
    ASSERT_EQ(record.size(), 2u);
    EXPECT_TRUE(ids.insert(record[0]).second) << "id " << record[0] << " twice in b";
    stored_b.insert(record[1]);
  }
  int b_lost = 0, b_kept_for_sure = 0;
  for (const Insert& insert : b_inserts)
    if (insert.start > last_drop_end) {
      ++b_kept_for_sure;
      b_lost += !stored_b.count(insert.name);
    }
  EXPECT_EQ(b_lost, 0);
  EXPECT_EQ(ScratchFilesIn(db.Path()), std::vector<std::string>{});
  std::printf(
      "concurrency: %d programs x %d mixed runs on two tables: %d runs, %d acknowledged, "
      "table a %zu records as expected %zu, b inserts after the last drop %d, lost %d, "
      "scratch files left %zu\n",
      kPrograms, kRuns, runs, acknowledged, stored_a.size(), expected_a.size(),
      b_kept_for_sure, b_lost, ScratchFilesIn(db.Path()).size());
}

// Whether another open file holds the lock of `folder`.
bool FolderLocked(const std::string& folder) {
  const int fd = ::open((folder + ".quorvane.lock").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return locked;
}

TEST(ConcurrencyTest, AProgramKilledWhileItHoldsTheLockLeavesTheFolderFree) {
  TempFolder db;
  TableFileBuilder table(
      R"(<table fields="id,name" types="autoinc,string" lastid="299999">)");
  table.Reserve(300'000 * 60);
  for (int i = 0; i < 300'000; ++i)
    table.Add({std::to_string(i), "n" + std::to_string(i)});
  const std::string big = table.Text();
  db.Write("t.xml", big);
  db.Write("t.xml.bak", "older backup\r\n");

  std::vector<std::string> args = {kProgram, "--db", db.Path(), "-e",
                                   "UPDATE t SET name = 'x' WHERE id > 0"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);

  // Killed once it holds the lock and has begun its new table (the
  // backup's scratch name and the new table's scratch file are there).
  const Clock::time_point give_up = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < give_up &&
         (!FolderLocked(db.Path()) || ScratchFilesIn(db.Path()).size() < 2))
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  const bool caught = FolderLocked(db.Path());
  ::kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  if (!caught || !WIFSIGNALED(status)) GTEST_SKIP() << "the run ended before the kill";

  EXPECT_FALSE(FolderLocked(db.Path()));
  EXPECT_EQ(db.Read("t.xml"), big);
  EXPECT_EQ(db.Read("t.xml.bak"), "older backup\r\n");
  EXPECT_FALSE(ScratchFilesIn(db.Path()).empty());
  // The next change does not wait, and removes what the killed run left.
  const ProgramRun run =
      RunProgram({"--db", db.Path(), "--wait", "0", "-e", "DELETE FROM t WHERE id > 10"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadStoredTable(db.Read("t.xml")).records.size(), 11u);
  EXPECT_EQ(ScratchFilesIn(db.Path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace qv::testing
