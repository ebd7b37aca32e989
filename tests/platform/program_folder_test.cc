// Where the programs keep their files: beside an executable that has data/
// and sql/ with it, else in the per-user folder, which the first start
// fills with the installed samples and later starts leave as the user
// left it.
#include "platform/program_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fault_injection.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// An installed tree: usr/bin/ (the executable's folder) and the samples in
// usr/share/quorvane/samples/, with a home folder home/ beside it.
class ProgramFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ + "usr/bin");
    Put("usr/share/quorvane/samples/data/testdb/people.xml", "<table people>\r\n");
    Put("usr/share/quorvane/samples/data/testdb/books.xml", "<table books>\r\n");
    Put("usr/share/quorvane/samples/sql/query0.sql", "SELECT * FROM people\r\n");
  }
  void TearDown() override { fault::Stop(); }

  void Put(const std::string& relative, const std::string& bytes) {
    fs::create_directories(fs::path(root_ + relative).parent_path());
    temp_.Write(relative, bytes);
  }
  std::string Find(const std::string& data_home = "") {
    return FindProgramFolder(exe_, data_home, home_);
  }
  // Every entry under `folder`, relative to it, sorted.
  static std::vector<std::string> Tree(const std::string& folder) {
    std::vector<std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(folder))
      entries.push_back(fs::relative(e.path(), folder).string());
    std::sort(entries.begin(), entries.end());
    return entries;
  }

  testing::TempFolder temp_;
  const std::string root_ = temp_.Path();
  const std::string exe_ = root_ + "usr/bin/";
  const std::string home_ = root_ + "home";
  const std::string user_ = root_ + "home/.local/share/quorvane/";
  const std::vector<std::string> seeded_ = {
      "data", "data/testdb",   "data/testdb/books.xml", "data/testdb/people.xml",
      "sql",  "sql/query0.sql"};
};

TEST_F(ProgramFolderTest, AnExecutableFolderWithDataAndSqlIsTheProgramsOwn) {
  fs::create_directories(exe_ + "data");
  fs::create_directories(exe_ + "sql");
  EXPECT_EQ(Find(), exe_);
  EXPECT_FALSE(fs::exists(root_ + "home"));
}

TEST_F(ProgramFolderTest, OtherwiseThePerUserFolderIsMadePrivateAndSeeded) {
  // One of the two beside the executable is not enough.
  fs::create_directories(exe_ + "sql");
  EXPECT_EQ(Find(), user_);
  EXPECT_EQ(Tree(user_), seeded_);
  EXPECT_EQ(temp_.Read("home/.local/share/quorvane/data/testdb/people.xml"),
            "<table people>\r\n");
  EXPECT_EQ(temp_.Read("home/.local/share/quorvane/sql/query0.sql"),
            "SELECT * FROM people\r\n");
  struct stat st;
  ASSERT_EQ(::stat(user_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(ProgramFolderTest, XdgDataHomeCountsOnlyWhenAbsolute) {
  const std::string data_home = root_ + "xdg";
  struct Case {
    std::string data_home, home, expected;
  } cases[] = {
      {data_home, home_, data_home + "/quorvane/"},
      {data_home + "//", home_, data_home + "/quorvane/"},
      {"", home_, user_},
      {"relative/xdg", home_, user_},
      {"", "", exe_},
      {"", "relative", exe_},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindProgramFolder(exe_, c.data_home, c.home), c.expected)
        << "XDG_DATA_HOME=" << c.data_home << " HOME=" << c.home;
  }
  EXPECT_EQ(Tree(data_home + "/quorvane/"), seeded_);
}

TEST_F(ProgramFolderTest, LaterStartsKeepWhatTheUserHasAndSeedOnlyMissingUnits) {
  ASSERT_EQ(Find(), user_);
  temp_.Write("home/.local/share/quorvane/sql/query0.sql", "my own query\r\n");
  fs::remove(user_ + "data/testdb/books.xml");  // DROP TABLE books
  temp_.Write("home/.local/share/quorvane/data/testdb/people.xml", "changed\r\n");
  Put("usr/share/quorvane/samples/sql/query1.sql", "a newer sample\r\n");

  EXPECT_EQ(Find(), user_);
  EXPECT_EQ(temp_.Read("home/.local/share/quorvane/sql/query0.sql"), "my own query\r\n");
  EXPECT_FALSE(fs::exists(user_ + "sql/query1.sql"));
  EXPECT_FALSE(fs::exists(user_ + "data/testdb/books.xml"));
  EXPECT_EQ(temp_.Read("home/.local/share/quorvane/data/testdb/people.xml"),
            "changed\r\n");

  // A unit the user removed altogether comes back from the samples.
  fs::remove_all(user_ + "sql");
  EXPECT_EQ(Find(), user_);
  EXPECT_EQ(temp_.Read("home/.local/share/quorvane/sql/query1.sql"),
            "a newer sample\r\n");
}

TEST_F(ProgramFolderTest, InstalledIntoTheUsersOwnPrefixTheSamplesStayApart) {
  // cmake --install --prefix ~/.local: the samples land inside the per-user
  // folder, and the user's copies must still be copies.
  const std::string prefix = root_ + "home/.local/";
  Put("home/.local/share/quorvane/samples/data/testdb/people.xml", "<table people>\r\n");
  Put("home/.local/share/quorvane/samples/sql/query0.sql", "SELECT 1\r\n");
  fs::create_directories(prefix + "bin");
  ASSERT_EQ(FindProgramFolder(prefix + "bin/", "", home_), user_);
  temp_.Write("home/.local/share/quorvane/data/testdb/people.xml", "changed\r\n");
  // A reinstall renews the samples only.
  Put("home/.local/share/quorvane/samples/data/testdb/people.xml", "<table people>\r\n");
  EXPECT_EQ(FindProgramFolder(prefix + "bin/", "", home_), user_);
  EXPECT_EQ(temp_.Read("home/.local/share/quorvane/data/testdb/people.xml"),
            "changed\r\n");
  EXPECT_EQ(temp_.Read("home/.local/share/quorvane/sql/query0.sql"), "SELECT 1\r\n");
}

TEST_F(ProgramFolderTest, ASeedThatFailsLeavesNeitherAHalfUnitNorScratch) {
  fault::FailEvery(fault::Op::kWrite, ENOSPC);
  EXPECT_EQ(Find(), user_);
  fault::Stop();
  EXPECT_EQ(Tree(user_), std::vector<std::string>{"data"});

  // The next start, with room on the disk, seeds in full.
  EXPECT_EQ(Find(), user_);
  EXPECT_EQ(Tree(user_), seeded_);
}

// A start killed while it seeded leaves its hidden scratch folder; the
// next start removes it, unless it is so young that another start may
// still be filling it.
TEST_F(ProgramFolderTest, AStartRemovesTheSeedsAKilledStartLeft) {
  fs::create_directories(user_ + "data/.testdb.seed-a1B2c3/unit");
  fs::create_directories(user_ + "data/.testdb.seed-young1");
  fs::create_directories(user_ + ".sql.seed-x9y8z7");
  fs::create_directories(user_ + "data/.testdb.seed-toolong1");
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(user_ + "data/.testdb.seed-a1B2c3", old);
  fs::last_write_time(user_ + ".sql.seed-x9y8z7", old);
  fs::last_write_time(user_ + "data/.testdb.seed-toolong1", old);
  EXPECT_EQ(Find(), user_);
  EXPECT_FALSE(fs::exists(user_ + "data/.testdb.seed-a1B2c3"));
  EXPECT_FALSE(fs::exists(user_ + ".sql.seed-x9y8z7"));
  EXPECT_TRUE(fs::exists(user_ + "data/.testdb.seed-young1"));
  EXPECT_TRUE(fs::exists(user_ + "data/.testdb.seed-toolong1"));
}

TEST_F(ProgramFolderTest, WithoutInstalledSamplesThePerUserFolderStillExists) {
  fs::remove_all(root_ + "usr/share");
  EXPECT_EQ(Find(), user_);
  EXPECT_TRUE(fs::is_directory(user_));
  EXPECT_TRUE(Tree(user_).empty());
}

}  // namespace
}  // namespace qv
