// Database folders under real git: clones and branches that change one
// table on both sides and merge through the drivers --git-setup installs,
// the merged table read back through the program; conflicts left marked,
// refused by git until resolved by hand; ids both clones handed out; a
// keyless table; a table made anew on one side; and git diff naming
// records and fields.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/program_runner.h"

namespace qv::testing {

// What a run printed, in a failure's message.
static std::ostream& operator<<(std::ostream& os, const ProgramRun& run) {
  // PrintTo is the hook GoogleTest itself uses to show a value, so a run streamed into a message
  // reads the same as one shown by a failed comparison.
  PrintTo(run, &os);
  return os;
}

namespace {

const std::string kGit = "/usr/bin/git";

class GitMergeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running at all.
    if (!std::filesystem::exists(kGit)) GTEST_SKIP() << "git is not installed";
  }
  // git in `cwd`, with no config of the user's or the system's.
  ProgramRun Git(const std::string& cwd, const std::vector<std::string>& args) {
    // With global and system config shut out, the author and committer must come from the
    // environment, or commit would refuse to run. The repository's own .git/config is still read,
    // and that is where the merge and diff drivers are registered.
    Launch launch{kGit,
                  {"GIT_CONFIG_GLOBAL=/dev/null", "GIT_CONFIG_NOSYSTEM=1",
                   "GIT_AUTHOR_NAME=t", "GIT_AUTHOR_EMAIL=t@t", "GIT_COMMITTER_NAME=t",
                   "GIT_COMMITTER_EMAIL=t@t", "HOME=" + root_.Path()}};
    return StartedProgram(launch, args, "", cwd).Wait();
  }
  // ASSERT_EQ needs a function returning void. When it fails it leaves this helper only, and the
  // calling test goes on.
  void GitOk(const std::string& cwd, const std::vector<std::string>& args) {
    const ProgramRun run = Git(cwd, args);
    ASSERT_EQ(run.status, 0) << run;
  }
  ProgramRun Sql(const std::string& db, const std::string& sql) {
    // The program's path is read at each call, so a test may point program_ at another copy before
    // it starts.
    return StartedProgram(Launch{program_, {"HOME=" + root_.Path()}},
                          {"--db", db, "--format", "csv", "-e", sql})
        .Wait();
  }
  void SqlOk(const std::string& db, const std::string& sql) {
    const ProgramRun run = Sql(db, sql);
    ASSERT_EQ(run.status, 0) << run;
  }
  // The exit status is dropped: a query that fails shows up as a mismatch in the text the caller
  // compares.
  std::string Select(const std::string& db, const std::string& sql) {
    return Sql(db, sql).out;
  }
  // A repository at `name` holding db/ with the table people, set up.
  std::string NewRepository(const std::string& name) {
    const std::string repo = root_.Path() + name + "/";
    std::filesystem::create_directories(repo + "db");
    // The branch is named outright because git's default name depends on its version and config,
    // and the tests check out and push main.
    GitOk(repo, {"init", "-q", "-b", "main"});
    SqlOk(repo + "db",
          "CREATE TABLE people (id INT AUTO_INCREMENT, name TEXT, city TEXT)");
    // Generated ids start at 0, so Ann is record 0 and Bob record 1; the tests address them by
    // these numbers.
    SqlOk(repo + "db", "INSERT INTO people (name, city) VALUES ('Ann', 'Oslo')");
    SqlOk(repo + "db", "INSERT INTO people (name, city) VALUES ('Bob', 'Rome')");
    // Setup comes before the commit so that .gitattributes and .gitignore are committed with the
    // table and travel to every clone.
    Setup(repo + "db");
    GitOk(repo, {"add", "-A"});
    GitOk(repo, {"commit", "-qm", "people"});
    return repo;
  }
  void Setup(const std::string& folder) {
    const ProgramRun run = StartedProgram(Launch{program_, {"HOME=" + root_.Path()}},
                                          {"--git-setup", folder})
                               .Wait();
    ASSERT_EQ(run.status, 0) << run;
  }
  // The -a flag stages changes to tracked files only. A table just created needs git add first.
  void Commit(const std::string& repo, const std::string& message) {
    GitOk(repo, {"commit", "-qam", message});
  }

  TempFolder root_;
  std::string program_ = kProgram;
};

TEST_F(GitMergeTest, TwoClonesInsertUpdateAndDeleteAndMergeClean) {
  // The program runs from a folder whose name holds a blank and a quote,
  // which the driver commands in git's config must carry.
  const std::string odd = root_.Path() + "it's here/";
  std::filesystem::create_directories(odd);
  std::filesystem::copy_file(kProgram, odd + "quorvane");
  std::filesystem::permissions(odd + "quorvane", std::filesystem::perms::owner_all);
  // Set before the first repository is made, so the seed and both clones are all set up by this
  // copy.
  program_ = odd + "quorvane";

  const std::string seed = NewRepository("seed");
  const std::string origin = root_.Path() + "origin.git";
  // The shared repository is bare because git by default refuses a push to a branch that is
  // checked out.
  GitOk(root_.Path(), {"clone", "-q", "--bare", seed, origin});
  GitOk(root_.Path(), {"clone", "-q", origin, "a"});
  GitOk(root_.Path(), {"clone", "-q", origin, "b"});
  const std::string a = root_.Path() + "a/", b = root_.Path() + "b/";
  // Cloning brings the committed attributes but not .git/config, so the drivers must be registered
  // again in each clone.
  Setup(a + "db");
  Setup(b + "db");

  // Both clones continue from last id 1, so Cy becomes record 2 here and Dana becomes record 2 in
  // the other clone: the clash that the merge has to settle.
  SqlOk(a + "db", "INSERT INTO people (name, city) VALUES ('Cy', 'Porto')");
  SqlOk(a + "db", "UPDATE people SET city = 'Bergen' WHERE name = 'Ann'");
  Commit(a, "a");
  GitOk(a, {"push", "-q", "origin", "main"});

  SqlOk(b + "db", "INSERT INTO people (name, city) VALUES ('Dana', 'Lima')");
  // The same record as the city change in the first clone, but another field, so both changes
  // survive as 0,Anne,Bergen.
  SqlOk(b + "db", "UPDATE people SET name = 'Anne' WHERE id = 0");
  // The other clone left Bob untouched, so the deletion stands without a conflict.
  SqlOk(b + "db", "DELETE FROM people WHERE name = 'Bob'");
  Commit(b, "b");
  GitOk(b, {"fetch", "-q"});
  const ProgramRun merge = Git(b, {"merge", "-m", "merged", "origin/main"});
  ASSERT_EQ(merge.status, 0) << merge;
  // The side merged into keeps its numbers: Dana stays 2 and the incoming Cy moves to 3, which the
  // driver reports on the error stream.
  EXPECT_NE(merge.err.find("db/people.xml: their record 2 is now 3"), std::string::npos)
      << merge;
  EXPECT_EQ(Select(b + "db", "SELECT * FROM people"),
            "id,name,city\n0,Anne,Bergen\n2,Dana,Lima\n3,Cy,Porto\n");
  // The merged table must also carry the higher last id: after 3 the next record gets 4, not a
  // number already in use.
  EXPECT_NE(Sql(b + "db", "INSERT INTO people (name, city) VALUES ('Eve', 'Riga')")
                .out.find("4"),
            std::string::npos);
  // The blank before M means changed in the work tree but not staged. The exact comparison also
  // shows that the insert left no other untracked file in view.
  EXPECT_EQ(Git(b, {"status", "--porcelain"}).out, " M db/people.xml\n");

  // git diff names the record and the field.
  Commit(b, "eve");
  SqlOk(b + "db", "UPDATE people SET city = 'Faro' WHERE id = 2");
  const ProgramRun diff = Git(b, {"diff"});
  EXPECT_NE(diff.out.find("~ id 2\n    city: Lima \u2192 Faro\n"), std::string::npos)
      << diff;
  // An empty format drops the commit's header and leaves just the patch, here the one that added
  // Eve.
  const ProgramRun log = Git(b, {"log", "-p", "-1", "--format="});
  EXPECT_NE(log.out.find("+  {\"id\": 4, \"name\": \"Eve\", \"city\": \"Riga\"}"),
            std::string::npos)
      << log;
}

TEST_F(GitMergeTest, ConflictsAreMarkedRefusedAndResolvedByHand) {
  const std::string repo = NewRepository("r");
  GitOk(repo, {"checkout", "-qb", "theirs"});
  // Bob's city was Rome in the common commit and becomes Paris here and Milan on main, so neither
  // value can win. Ann's name changes on main alone and must merge without a mark.
  SqlOk(repo + "db", "UPDATE people SET city = 'Paris' WHERE id = 1");
  Commit(repo, "paris");
  GitOk(repo, {"checkout", "-q", "main"});
  SqlOk(repo + "db", "UPDATE people SET city = 'Milan' WHERE id = 1");
  SqlOk(repo + "db", "UPDATE people SET name = 'Anna' WHERE id = 0");
  Commit(repo, "milan");
  const ProgramRun merge = Git(repo, {"merge", "-m", "m", "theirs"});
  // Status 1 is how git merge reports that it stopped at conflicts.
  EXPECT_EQ(merge.status, 1) << merge;
  EXPECT_NE(merge.out.find("CONFLICT"), std::string::npos) << merge;
  // Both versions are there, the settled field merged, and git knows the
  // file is not resolved.
  EXPECT_EQ(Select(repo + "db", "SELECT * FROM people"),
            "id,name,city\n0,Anna,Oslo\n1,Bob,Milan\n1,Bob,Paris\n");
  // The U filter lists paths that are still unmerged in the index.
  EXPECT_EQ(Git(repo, {"diff", "--name-only", "--diff-filter=U"}).out, "db/people.xml\n");
  EXPECT_NE(Git(repo, {"commit", "-qm", "x"}).status, 0);

  // Binary mode keeps the carriage returns, which the marker texts below include and the erased
  // lengths count.
  std::ifstream in(repo + "db/people.xml", std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(text.find("<<<<<<< ours (id 1: city changed on both sides)\r\n"),
            std::string::npos);
  // Keep theirs: drop our block and the marker lines.
  text.erase(text.find("<<<<<<<"), text.find("=======\r\n") + 9 - text.find("<<<<<<<"));
  // Sixteen characters are seven arrows, a blank, "theirs" and the line end of two. The erase
  // above likewise adds 9 for seven equals signs and a line end, so no part of a marker line
  // remains.
  text.erase(text.find(">>>>>>> theirs\r\n"), 16);
  // The temporary stream is closed at the end of this statement, so the whole file is on disk
  // before git add reads it.
  std::ofstream(repo + "db/people.xml", std::ios::binary) << text;
  // Adding the file is what tells git that the conflict is resolved; the commit refused earlier
  // now goes through.
  GitOk(repo, {"add", "db/people.xml"});
  GitOk(repo, {"commit", "-qm", "resolved"});
  // With the markers gone the file is an ordinary table again, and its one remaining Bob can be
  // changed.
  SqlOk(repo + "db", "UPDATE people SET city = 'Nice' WHERE city = 'Paris'");
  EXPECT_EQ(Select(repo + "db", "SELECT * FROM people"),
            "id,name,city\n0,Anna,Oslo\n1,Bob,Nice\n");
}

TEST_F(GitMergeTest, KeylessAndRemadeTablesMergeThroughTheDriver) {
  const std::string repo = NewRepository("r");
  // No column is AUTO_INCREMENT, so the records have no id by which the two sides could be
  // matched.
  SqlOk(repo + "db", "CREATE TABLE tags (tag TEXT, n INT)");
  SqlOk(repo + "db", "INSERT INTO tags (tag, n) VALUES ('red', 1)");
  // The new table's file is untracked, and Commit alone would pass it over.
  GitOk(repo, {"add", "-A"});
  Commit(repo, "tags");
  GitOk(repo, {"checkout", "-qb", "theirs"});
  SqlOk(repo + "db", "INSERT INTO tags (tag, n) VALUES ('blue', 2)");
  // The new people table has no city field, so its records no longer line up with those on main.
  SqlOk(repo + "db",
        "DROP TABLE people; CREATE TABLE people (id INT AUTO_INCREMENT, name TEXT)");
  Commit(repo, "theirs");
  GitOk(repo, {"checkout", "-q", "main"});
  SqlOk(repo + "db", "INSERT INTO tags (tag, n) VALUES ('green', 3)");
  // Main has to change people as well: if one side alone had changed it, git would take that
  // side's file without calling the driver.
  SqlOk(repo + "db", "INSERT INTO people (name, city) VALUES ('Cy', 'Porto')");
  Commit(repo, "ours");
  const ProgramRun merge = Git(repo, {"merge", "-m", "m", "theirs"});
  // One unmerged file is enough to stop the merge, although tags merges without conflict.
  EXPECT_EQ(merge.status, 1) << merge;
  EXPECT_NE(merge.err.find("db/people.xml: the two sides have other fields"),
            std::string::npos)
      << merge;
  // The record both sides share comes first, then ours, then theirs.
  EXPECT_EQ(Select(repo + "db", "SELECT tag FROM tags"), "tag\nred\ngreen\nblue\n");
  // Where the fields differ the driver leaves our table whole and readable, Cy included, rather
  // than mixing the two.
  EXPECT_EQ(Select(repo + "db", "SELECT name FROM people"), "name\nAnn\nBob\nCy\n");
  EXPECT_EQ(Git(repo, {"diff", "--name-only", "--diff-filter=U"}).out, "db/people.xml\n");
}

TEST_F(GitMergeTest, SetupRunsTwiceAndOnlyInAWorkTree) {
  const std::string repo = NewRepository("r");
  // Reads the exact bytes. A file that cannot be opened reads as empty text, which the comparisons
  // with fixed contents would catch.
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string attributes = read(repo + "db/.gitattributes");
  const std::string ignored = read(repo + "db/.gitignore");
  const std::string config = read(repo + ".git/config");
  EXPECT_EQ(attributes, "*.xml merge=quorvane diff=quorvane\n");
  EXPECT_EQ(ignored, "*.xml.bak\n.quorvane.lock\n.*.tmp\n");
  // A second setup must succeed, say that nothing was left to do, and leave all three files byte
  // for byte as they were, with no entry added twice.
  const ProgramRun again = RunProgram({"--git-setup", repo + "db"});
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.out.find("already set up"), std::string::npos) << again;
  EXPECT_EQ(read(repo + "db/.gitattributes"), attributes);
  EXPECT_EQ(read(repo + "db/.gitignore"), ignored);
  EXPECT_EQ(read(repo + ".git/config"), config);
  // Backups, the lock and scratch files stay out of git status.
  SqlOk(repo + "db", "INSERT INTO people (name, city) VALUES ('Cy', 'Porto')");
  std::ofstream(repo + "db/.people.xml.3f09a1.tmp") << "x";
  EXPECT_EQ(Git(repo, {"status", "--porcelain"}).out, " M db/people.xml\n");

  TempFolder outside;
  const ProgramRun refused = RunProgram({"--git-setup", outside.Path()});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("is not in a git work tree"), std::string::npos) << refused;
}

}  // namespace
}  // namespace qv::testing
