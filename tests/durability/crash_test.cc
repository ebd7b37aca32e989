// A big UPDATE run by the command-line runner, killed (SIGKILL) at random
// moments spread over its run time: after every kill the table file is a
// complete table, byte for byte the old one or the new one, and holds
// every record. The moments come from a seeded generator; the seed is
// printed, and QUORVANE_CRASH_SEED=<seed> repeats a run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/table_file.h"
#include "support/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr int kCrashes = 30;
const std::string kSql = "UPDATE big SET city = 'Zed' WHERE age < 50";

// The new runner where it has been built, else the older one with the same
// `--db FOLDER -e SQL` arguments.
std::string Runner() {
  const std::string folder = QUORVANE_APP_BUILD_DIR;
  if (fs::exists(folder + "quorvane")) return folder + "quorvane";
  return folder + "quorvane-run";
}

// Enough records for a run of a few tenths of a second in an optimised
// build, fewer where every access is checked or nothing is optimised;
// QUORVANE_CRASH_RECORDS sets another count.
int RecordCount() {
  if (const char* n = std::getenv("QUORVANE_CRASH_RECORDS"))
    return std::max(1, std::atoi(n));
  if (kSanitized) return 100'000;
#ifdef NDEBUG
  return 200'000;
#else
  return 50'000;
#endif
}

// The table as the engine writes it: the old state, or the new one with
// every record of age below 50 in the city Zed.
std::string BigTable(int records, bool updated) {
  static const char* const kCities[] = {"Oslo", "Rome", "Lima", "Kyiv", "Pune"};
  qv::testing::TableFileBuilder table(
      R"(<table fields="id,name,age,city" types="autoinc,string,integer,string" lastid=")" +
      std::to_string(records - 1) + "\">");
  table.Reserve(static_cast<size_t>(records) * 110);
  for (int i = 0; i < records; ++i) {
    const int age = (i * 37) % 100;
    table.Add({std::to_string(i), "name" + std::to_string(i), std::to_string(age),
               updated && age < 50 ? "Zed" : kCities[i % 5]});
  }
  return table.Text();
}

std::string ReadFile(const std::string& path) {
  std::string bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[1 << 16];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, got);
    std::fclose(f);
  }
  return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Records of a table file read line by line: the number of record lines
// when the file is a whole table (prolog, header, closing line), else -1.
int CompleteRecords(const std::string& bytes) {
  if (bytes.rfind("<?xml", 0) != 0) return -1;
  if (bytes.size() < 10 || bytes.compare(bytes.size() - 10, 10, "</table>\r\n") != 0)
    return -1;
  int records = 0;
  for (size_t at = bytes.find("\t<record>\r\n"); at != std::string::npos;
       at = bytes.find("\t<record>\r\n", at + 1))
    ++records;
  return records;
}

// Starts the runner on `folder`, its output discarded.
pid_t StartRunner(const std::string& runner, const std::string& folder) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {runner, "--db", folder, "-e", kSql};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, runner.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Removes the scratch files a killed run leaves; returns how many.
int RemoveScratchFiles(const std::string& folder) {
  int removed = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && name[0] == '.' &&
        name.compare(name.size() - 4, 4, ".tmp") == 0) {
      fs::remove(entry.path());
      ++removed;
    }
  }
  return removed;
}

TEST(CrashTest, AKilledUpdateLeavesTheOldOrTheNewTableWhole) {
  const std::string runner = Runner();
  ASSERT_TRUE(fs::exists(runner)) << runner;
  const int records = RecordCount();
  const std::string old_table = BigTable(records, false);
  const std::string new_table = BigTable(records, true);
  qv::testing::TempFolder db;
  const std::string table = db.Path() + "big.xml";
  const std::string backup = table + ".bak";

  // One run to the end: it must give the new table, and it tells how long
  // a run takes, over which the kills are spread. A few land just after
  // the end, so that the new table is seen after a kill too.
  WriteFile(table, old_table);
  const Clock::time_point start = Clock::now();
  pid_t pid = StartRunner(runner, db.Path());
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  const auto run_time =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_EQ(ReadFile(table) == new_table, true) << "the uninterrupted run";
  ASSERT_EQ(ReadFile(backup) == old_table, true) << "the uninterrupted run";

  unsigned seed = std::random_device{}();
  if (const char* s = std::getenv("QUORVANE_CRASH_SEED"))
    seed = static_cast<unsigned>(std::strtoul(s, nullptr, 10));
  std::printf("crash test: seed %u (QUORVANE_CRASH_SEED=%u repeats it)\n", seed, seed);
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> delay(0, run_time.count() * 11 / 10);

  int killed = 0, finished = 0, old_after = 0, new_after = 0, scratch_left = 0;
  int before_backup = 0, while_writing = 0, after_rename = 0;
  long records_lost = 0;
  for (int crash = 0; crash < kCrashes; ++crash) {
    WriteFile(table, old_table);
    fs::remove(backup);
    const long wait_us = delay(random);
    pid = StartRunner(runner, db.Path());
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(wait_us));
    ::kill(pid, SIGKILL);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    (WIFSIGNALED(status) ? killed : finished)++;

    const std::string where = "crash " + std::to_string(crash) + " after " +
                              std::to_string(wait_us) + " us, seed " +
                              std::to_string(seed);
    const std::string bytes = ReadFile(table);
    const int kept = CompleteRecords(bytes);
    EXPECT_EQ(kept, records) << where;
    records_lost += records - std::max(kept, 0);
    const bool is_old = bytes == old_table;
    const bool is_new = bytes == new_table;
    EXPECT_TRUE(is_old || is_new) << where;
    old_after += is_old;
    new_after += is_new;
    // Once the new table is in place, the old one is its backup.
    if (is_new) {
      EXPECT_EQ(ReadFile(backup) == old_table, true) << where;
    }
    // Where the kill struck: before the backup was made, while the new
    // table was being written, or once it was in place.
    if (is_new)
      ++after_rename;
    else if (fs::exists(backup))
      ++while_writing;
    else
      ++before_backup;
    scratch_left += RemoveScratchFiles(db.Path());
  }
  EXPECT_EQ(records_lost, 0);
  std::printf(
      "crash test: %d crashes tried (%d killed mid-run, %d finished first) on %d "
      "records, "
      "run time %ld ms; struck before the backup %d, while the new table was written %d, "
      "after it was in place %d; table old after %d, new after %d; scratch files left by "
      "kills %d; records lost: %ld\n",
      kCrashes, killed, finished, records, static_cast<long>(run_time.count() / 1000),
      before_backup, while_writing, after_rename, old_after, new_after, scratch_left,
      records_lost);
}

}  // namespace
