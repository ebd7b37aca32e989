// Each change (UPDATE, INSERT, a run of INSERTs and DELETE of a big table,
// CREATE TABLE and DROP TABLE) run by the command-line runner, killed (SIGKILL) at random
// moments spread over its run time: after every kill the table file is
// byte for byte the old one or the new one (for CREATE and DROP: absent
// or whole), the backup byte for byte the one the change before left or
// the one this change leaves (never missing or cut short), no record is
// lost, and the next change of the table leaves no scratch file behind. The moments come
// from a seeded generator; the seed is printed, and QUORVANE_CRASH_SEED=<seed> repeats a
// run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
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

// The big table: the old state, or with every record of age below 50 in
// the city Zed.
std::string BigTable(int records, bool updated = false) {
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

// The environment for a run that is to be killed: a leak check under the
// address sanitizer cannot finish when the kill strikes during it, and
// would report that, so such a run makes none.
std::vector<std::string> KilledRunEnvironment() {
  std::vector<std::string> env;
  std::string asan = "ASAN_OPTIONS=";
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("ASAN_OPTIONS=", 0) == 0)
      asan = entry + ":";
    else
      env.push_back(entry);
  }
  env.push_back(asan + "detect_leaks=0");
  return env;
}

// Starts the runner on `folder` with the script `sql`, its output
// discarded; `to_be_killed` as for KilledRunEnvironment.
pid_t StartRunner(const std::string& runner, const std::string& folder,
                  const std::string& sql, bool to_be_killed = false) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {runner, "--db", folder, "-e", sql};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = KilledRunEnvironment();
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, runner.c_str(), &actions, nullptr, argv.data(),
                       to_be_killed ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

int RunToTheEnd(const std::string& runner, const std::string& folder,
                const std::string& sql) {
  const pid_t pid = StartRunner(runner, folder, sql);
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ScratchFiles(const std::string& folder) {
  int found = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    found += name.size() > 4 && name[0] == '.' &&
             name.compare(name.size() - 4, 4, ".tmp") == 0;
  }
  return found;
}

// Whether a scratch file in `folder` holds `bytes`.
bool ScratchFileHolds(const std::string& folder, const std::string& bytes) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && name[0] == '.' &&
        name.compare(name.size() - 4, 4, ".tmp") == 0 &&
        ReadFile(entry.path().string()) == bytes)
      return true;
  }
  return false;
}

// A change to kill: its script, the table file it changes, whether the
// big table is that file before it (else there is none), and whether the
// backup it leaves is the old table (a run of INSERTs, made in one pass,
// leaves the table before its last INSERT).
struct Change {
  const char* name;
  std::string sql;
  std::string table;
  bool big_table_before;
  bool backs_up_old_table = true;
  // The big table carries the stamp a change of the engine leaves, so
  // that an INSERT copies it in the kernel and patches it instead of
  // rewriting it line by line.
  bool stamped = false;
};

// Gives the table file at `path` the stamp a change would have left on it.
void Stamp(const std::string& path) {
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  const std::string stamp = "1 " + std::to_string(st.st_size) + " " +
                            std::to_string(st.st_mtim.tv_sec) + " " +
                            std::to_string(st.st_mtim.tv_nsec);
  // Without extended attributes the INSERT rewrites the table as it
  // always has, which the test takes as well.
  ::setxattr(path.c_str(), "user.quorvane.layout", stamp.data(), stamp.size(), 0);
}

void PrintTo(const Change& change, std::ostream* os) {
  *os << change.name;
}

class CrashTest : public ::testing::TestWithParam<Change> {};

TEST_P(CrashTest, AKilledChangeLeavesTheOldOrTheNewTableWhole) {
  const Change& change = GetParam();
  const std::string runner = Runner();
  ASSERT_TRUE(fs::exists(runner)) << runner;
  const int records = RecordCount();
  const std::string old_table = change.big_table_before ? BigTable(records) : "";
  qv::testing::TempFolder db;
  const std::string table = db.Path() + change.table;
  const std::string backup = table + ".bak";
  const std::string table_name = change.table.substr(0, change.table.size() - 4);
  // The backup the change before left, beside the big table.
  const std::string old_backup = qv::testing::PeopleTable();
  auto reset = [&] {
    fs::remove(backup);
    fs::remove(table);
    if (change.big_table_before) {
      WriteFile(table, old_table);
      WriteFile(backup, old_backup);
      if (change.stamped) Stamp(table);
    }
  };
  // The table's bytes; empty when there is no table file.
  auto state = [&]() -> std::string {
    return fs::exists(table) ? ReadFile(table) : std::string();
  };

  // One run to the end gives the new table and tells how long a run takes,
  // over which the kills are spread. A few land just after the end, so that
  // the new table is seen after a kill too.
  reset();
  const Clock::time_point start = Clock::now();
  ASSERT_EQ(RunToTheEnd(runner, db.Path(), change.sql), 0);
  const auto run_time =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  const std::string new_table = state();
  const std::string new_backup = ReadFile(backup);
  ASSERT_NE(new_table, old_table);
  if (change.big_table_before && change.backs_up_old_table) {
    ASSERT_EQ(new_backup == old_table, true);
  }

  unsigned seed = std::random_device{}();
  if (const char* s = std::getenv("QUORVANE_CRASH_SEED"))
    seed = static_cast<unsigned>(std::strtoul(s, nullptr, 10));
  std::printf("crash test (%s): seed %u (QUORVANE_CRASH_SEED=%u repeats it)\n",
              change.name, seed, seed);
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> delay(0, run_time.count() * 11 / 10);

  const int old_records = std::max(CompleteRecords(old_table), 0);
  int killed = 0, finished = 0, old_after = 0, new_after = 0, scratch_left = 0;
  int old_backup_after = 0, between_renames = 0;
  int scratch_after_next = 0;
  long records_lost = 0;
  for (int crash = 0; crash < kCrashes; ++crash) {
    reset();
    const long wait_us = delay(random);
    const pid_t pid = StartRunner(runner, db.Path(), change.sql, true);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(wait_us));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    (WIFSIGNALED(status) ? killed : finished)++;

    const std::string where =
        std::string(change.name) + ", crash " + std::to_string(crash) + " after " +
        std::to_string(wait_us) + " us, seed " + std::to_string(seed);
    const std::string bytes = state();
    const bool is_old = bytes == old_table;
    const bool is_new = bytes == new_table;
    EXPECT_TRUE(is_old || is_new) << where;
    old_after += is_old;
    new_after += is_new;
    // Once the new table (or, after DROP, none) has taken the old one's
    // place, the backup is the one a run to the end leaves: the old table
    // unless the change is a run of INSERTs.
    if (change.big_table_before) {
      // Before that, the old backup or (between the change's two renames)
      // the new one.
      const std::string backup_bytes = ReadFile(backup);
      const bool is_old_backup = fs::exists(backup) && backup_bytes == old_backup;
      if (is_new) {
        EXPECT_EQ(backup_bytes == new_backup, true) << where;
      } else {
        EXPECT_TRUE(is_old_backup || backup_bytes == new_backup) << where;
        // The old backup goes only once the new table is whole: it waits
        // under its scratch name for the last rename.
        if (!is_old_backup) {
          EXPECT_TRUE(ScratchFileHolds(db.Path(), new_table)) << where;
          ++between_renames;
        }
      }
      old_backup_after += is_old_backup;
    }
    if (!is_old && !is_new) records_lost += old_records;
    scratch_left += ScratchFiles(db.Path());

    // The next change of the table removes what the killed run left: a
    // small change of a small table of the name, or the CREATE once more.
    if (fs::exists(table)) {
      WriteFile(table, qv::testing::PeopleTable());
      EXPECT_EQ(
          RunToTheEnd(runner, db.Path(), "DELETE FROM " + table_name + " WHERE id = 0"),
          0)
          << where;
    } else {
      EXPECT_EQ(
          RunToTheEnd(runner, db.Path(), "CREATE TABLE " + table_name + " (id INT)"), 0)
          << where;
    }
    const int left = ScratchFiles(db.Path());
    EXPECT_EQ(left, 0) << where;
    scratch_after_next += left;
  }
  EXPECT_EQ(records_lost, 0);
  std::printf(
      "crash test (%s): %d crashes tried (%d killed mid-run, %d finished first) on %d "
      "records, run time %ld ms; table old after %d, new after %d; backup old after %d, "
      "killed between the renames %d; scratch files left by kills %d, after the next "
      "change %d; records lost: %ld\n",
      change.name, kCrashes, killed, finished, change.big_table_before ? records : 0,
      static_cast<long>(run_time.count() / 1000), old_after, new_after, old_backup_after,
      between_renames, scratch_left, scratch_after_next, records_lost);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CrashTest,
    ::testing::Values(
        Change{"Update", "UPDATE big SET city = 'Zed' WHERE age < 50", "big.xml", true},
        Change{"Insert", "INSERT INTO big (name, age, city) VALUES ('New', 7, 'Zed')",
               "big.xml", true},
        Change{"InsertByCopy",
               "INSERT INTO big (name, age, city) VALUES ('New', 7, 'Zed')", "big.xml",
               true, true, true},
        Change{"InsertRun",
               "INSERT INTO big (name, age, city) VALUES ('New', 7, 'Zed');"
               "INSERT INTO big (name, age, city) VALUES ('Newer', 8, 'Zed');"
               "INSERT INTO big (name, age, city) VALUES ('Newest', 9, 'Zed')",
               "big.xml", true, false},
        Change{"Delete", "DELETE FROM big WHERE age < 50", "big.xml", true},
        Change{"Create", "CREATE TABLE pets (id INT AUTO_INCREMENT, name TEXT)",
               "pets.xml", false},
        Change{"Drop", "DROP TABLE big", "big.xml", true}),
    [](const ::testing::TestParamInfo<Change>& info) {
      return std::string(info.param.name);
    });

}  // namespace
