// Replacing a file through a scratch file: whichever file operation
// fails, the file holds either its old bytes or its new ones, never a
// piece, no scratch file stays behind, and the error names the file.
#include "platform/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/fault_injection.h"
#include "platform/scratch_file.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

void WriteNew(TextWriter& writer) {
  writer.WriteLine("SELECT * FROM people");
  writer.WriteLine("WHERE age > 20");
}
constexpr const char* kOld = "DROP TABLE people\r\n";
constexpr const char* kNew = "SELECT * FROM people\r\nWHERE age > 20\r\n";

TEST(FileReplaceTest, EveryFailureKeepsTheOldFileWholeAndNamesIt) {
  testing::TempFolder folder;
  const std::string path = folder.Path() + "query0.sql";
  fault::Scope scope;
  // The operations of one clean replace, counted, then each made to fail.
  folder.Write("query0.sql", kOld);
  fault::StartCounting();
  ReplaceFile(path, WriteNew);
  const int64_t operations = fault::Count();
  fault::Stop();
  ASSERT_EQ(folder.Read("query0.sql"), kNew);
  ASSERT_GT(operations, 4);

  for (int64_t k = 1; k <= operations; ++k) {
    folder.Write("query0.sql", kOld);
    fault::FailAt(k);
    bool raised = false;
    try {
      ReplaceFile(path, WriteNew);
    } catch (const InOutError& e) {
      raised = true;
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    const fault::Op failed = fault::FirstFailed();
    fault::Stop();
    const std::string now = folder.Read("query0.sql");
    if (raised) {
      EXPECT_EQ(now, kOld) << "operation " << k << " (" << fault::OpName(failed) << ")";
    } else {
      // Only the folder's sync after the rename (its open, sync or close)
      // may fail unreported.
      EXPECT_EQ(now, kNew) << "operation " << k;
      EXPECT_TRUE(failed == fault::Op::kOpen || failed == fault::Op::kSync ||
                  failed == fault::Op::kClose)
          << "operation " << k << " (" << fault::OpName(failed) << ")";
    }
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"query0.sql"})
        << "operation " << k << " left a scratch file";
  }
}

TEST(FileReplaceTest, KeepsPermissionBitsAndSymbolicLinks) {
  testing::TempFolder folder;
  folder.Write("real.sql", kOld);
  ::chmod((folder.Path() + "real.sql").c_str(), 0600);
  ASSERT_EQ(::symlink("real.sql", (folder.Path() + "query0.sql").c_str()), 0);
  ReplaceFile(folder.Path() + "query0.sql", WriteNew);
  struct stat st;
  ASSERT_EQ(::lstat((folder.Path() + "query0.sql").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat((folder.Path() + "real.sql").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(folder.Read("real.sql"), kNew);
}

TEST(FileReplaceTest, AMissingFolderIsAnErrorNamingTheFile) {
  testing::TempFolder folder;
  const std::string path = folder.Path() + "sql/query0.sql";
  try {
    ReplaceFile(path, WriteNew);
    FAIL() << "writing into a missing folder succeeded";
  } catch (const InOutError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

// Another program of the folder puts a symbolic link to a file elsewhere,
// or a second name of it, in the scratch file's place before its rename:
// the replace fails naming why, and neither file changes.
TEST(FileReplaceTest, AScratchFileSwappedBeforeItsRenameChangesNoFile) {
  testing::TempFolder folder, elsewhere;
  const std::string victim = elsewhere.Path() + "victim";
  for (bool symbolic : {true, false}) {
    folder.Write("query0.sql", kOld);
    ::chmod((folder.Path() + "query0.sql").c_str(), 0644);
    elsewhere.Write("victim", "private\n");
    ::chmod(victim.c_str(), 0600);
    std::string swapped;
    SetScratchHook([&](const std::string& path) {
      std::filesystem::remove(path);
      if (symbolic)
        ::symlink(victim.c_str(), path.c_str());
      else
        ::link(victim.c_str(), path.c_str());
      swapped = path;
    });
    std::string error;
    try {
      ReplaceFile(folder.Path() + "query0.sql", WriteNew);
    } catch (const InOutError& e) {
      error = e.what();
    }
    SetScratchHook(nullptr);
    EXPECT_NE(error.find("replaced by another program"), std::string::npos) << error;
    EXPECT_EQ(folder.Read("query0.sql"), kOld);
    EXPECT_EQ(elsewhere.Read("victim"), "private\n");
    struct stat st;
    ASSERT_EQ(::stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // What the other program put there stays where it put it.
    ASSERT_EQ(::lstat(swapped.c_str(), &st), 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), symbolic);
    std::filesystem::remove(swapped);
  }
}

}  // namespace
}  // namespace qv
