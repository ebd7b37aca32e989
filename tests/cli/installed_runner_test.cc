// The runner as an installed program, away from a build tree: its own
// folder is then the per-user one. --help and --version leave that folder
// alone, and a log file it cannot hold costs the file only, not the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/program_runner.h"
#include "engine/engine_fixture.h"
#include "engine/messages.h"

namespace qv::testing {
namespace {

class InstalledRunner : public ::testing::Test {
 protected:
  // A copy of the runner in a folder without data/ and sql/ finds its own
  // folder as an installed one does.
  void SetUp() override {
    std::filesystem::copy_file(kProgram, bin_.Path() + "quorvane");
  }
  Launch WithDataHome(const std::string& data_home) const {
    return {bin_.Path() + "quorvane",
            {"XDG_DATA_HOME=" + data_home, "HOME=" + data_home}};
  }

  TempFolder bin_;
};

TEST_F(InstalledRunner, HelpVersionAndUsageErrorsWriteNothing) {
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {{{"--help"}, 0}, {{"-h"}, 0}, {{"--version"}, 0}, {{"--bogus"}, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    TempFolder home;
    const ProgramRun run = RunProgram(WithDataHome(home.Path()), c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(home.Entries(), std::vector<std::string>{});
  }
}

// A per-user folder that cannot be made (its parent is a file, which no
// permission bits of root override) leaves the log in memory: one warning
// line, and the run's outcome as it would be with the file.
TEST_F(InstalledRunner, ALogFileThatCannotBeCreatedIsAWarningAndTheRunGoesOn) {
  TempFolder home, db;
  home.Write("file", "");
  db.Write("people.xml", PeopleTable());
  const std::string data_home = home.Path() + "file/sub";
  const std::string warning =
      "quorvane: warning: cannot create the log file " + data_home +
      "/quorvane/quorvane.log: Not a directory; the run goes on\n";

  ProgramRun run =
      RunProgram(WithDataHome(data_home), {"--db", db.Path(), "--format", "csv", "-e",
                                           "SELECT name FROM people WHERE age < 20"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "name\nbob\n");
  EXPECT_EQ(run.err, warning);

  // A failing run still reports its cause and error, and --log shows the
  // log kept in memory.
  run =
      RunProgram(WithDataHome(data_home), {"--db", db.Path(), "--log", "-e", "SELEC x"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind(warning, 0), 0u) << run.err;
  EXPECT_NE(run.err.find("Cause: statement 1 (SELEC x)"), std::string::npos) << run.err;
  EXPECT_TRUE(run.err.ends_with(std::string(msg::kUnknownWord) + "\n")) << run.err;
  EXPECT_EQ(db.Entries(), std::vector<std::string>{"people.xml"});
}

}  // namespace
}  // namespace qv::testing
