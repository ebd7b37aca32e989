// What runs before the first prompt or the script: the init file, -cmd,
// and -batch / -interactive forcing the script or the shell.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/program_runner.h"

namespace qv::testing {
namespace {

class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.Write("people.xml", PeopleTable());
    std::filesystem::create_directories(config_.Path() + "quorvane");
    launch_.env = {"XDG_CONFIG_HOME=" + config_.Path(),
                   "XDG_STATE_HOME=" + config_.Path()};
  }
  void WriteInit(const std::string& text) { config_.Write("quorvane/quorvanerc", text); }

  TempFolder db_, config_;
  Launch launch_;
};

// -cmd runs before the script, in order, dot commands and SQL alike; the
// user's init file is for the shell only.
TEST_F(StartUpTest, CommandsRunBeforeTheScript) {
  WriteInit(".mode json\n");
  const ProgramRun run =
      RunProgram(launch_, {"--db", db_.Path(), "-cmd", ".mode list", "-cmd",
                           ".headers off", "-cmd", "DELETE FROM people WHERE age < 20",
                           "-e", "SELECT name, age FROM people"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Command finished succesfully\nAnn|42\nCy|30\n");
  // A failing command says why and the rest goes on; .quit ends there.
  const ProgramRun failing =
      RunProgram(launch_, {"--db", db_.Path(), "-cmd", ".mode xml", "-cmd", ".print one",
                           "-cmd", ".quit", "-e", "DROP TABLE people"});
  EXPECT_EQ(failing.status, 0);
  EXPECT_EQ(failing.out, "one\n");
  EXPECT_EQ(failing.err, "usage: .mode table|csv|json|list|line|tabs|markdown|box\n");
  EXPECT_TRUE(db_.Exists("people.xml"));
}

// The init file is read at the start of the shell (here forced onto a
// pipe by -interactive); a failing line is named by its number and the
// rest is read on.
TEST_F(StartUpTest, TheInitFileIsReadAtTheStartOfTheShell) {
  WriteInit(
      "# my settings\n.mode csv\n.nosuch\nSELECT nosuch\nFROM people;\n.headers off\n");
  // (line 4 begins the SELECT that fails)
  const ProgramRun run = RunProgram(launch_, {"--db", db_.Path(), "-interactive"},
                                    "SELECT name FROM people WHERE age < 20;\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "bob\n");
  const std::string rc = config_.Path() + "quorvane/quorvanerc";
  EXPECT_NE(run.err.find("unknown command .nosuch (.help lists them)\nquorvane: " + rc +
                         " line 3 failed; the rest is read on\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("quorvane: " + rc + " line 4 failed; the rest is read on\n"),
            std::string::npos)
      << run.err;
  // -init names another file, read before -cmd; a missing one is said.
  db_.Write("other.rc", ".mode list\n");
  const ProgramRun other =
      RunProgram(launch_,
                 {"--db", db_.Path(), "-init", db_.Path() + "other.rc", "-cmd",
                  ".separator ;", "-interactive"},
                 "SELECT name, age FROM people WHERE age < 20;\n");
  EXPECT_EQ(other.out, "name;age\nbob;17\n") << other.err;
  const ProgramRun missing = RunProgram(
      launch_, {"--db", db_.Path(), "-init", db_.Path() + "none.rc", "-e", "SELECT 1"});
  EXPECT_NE(missing.err.find("cannot read script file " + db_.Path() + "none.rc"),
            std::string::npos)
      << missing.err;
}

TEST_F(StartUpTest, BatchAndInteractiveAreUsageChecked) {
  const ProgramRun both =
      RunProgram(launch_, {"--db", db_.Path(), "-batch", "-interactive"});
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("-batch and -interactive both given"), std::string::npos);
  const ProgramRun script =
      RunProgram(launch_, {"--db", db_.Path(), "-interactive", "-e", "SELECT 1"});
  EXPECT_EQ(script.status, 2);
  EXPECT_NE(script.err.find("-interactive takes no script"), std::string::npos);
  // -batch reads standard input as the script it is.
  const ProgramRun batch =
      RunProgram(launch_, {"--db", db_.Path(), "-batch", "--format", "csv"},
                 "SELECT name FROM people WHERE age < 20");
  EXPECT_EQ(batch.out, "name\nbob\n");
}

}  // namespace
}  // namespace qv::testing
