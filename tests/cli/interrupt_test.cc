// Ctrl+C while the runner runs a script: the run stops, the rest of the
// script does not run, every table is whole, no data is printed in csv, and
// the program exits 130 saying it was interrupted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "cli/program_runner.h"
#include "engine/engine_fixture.h"

namespace qv::testing {
namespace {

TEST(Interrupt, StopsTheRunAndTheRestOfTheScript) {
  TempFolder db;
  db.Write("other.xml", PeopleTable());
  db.Write("numbers.xml", LongRunTable());
  db.Write("long.sql", LongRunScript());
  StartedProgram program({"--db", db.Path(), "--format", "csv", db.Path() + "long.sql"});
  ASSERT_TRUE(AppearsSoon(db.Path() + "numbers.xml.bak"));
  ASSERT_EQ(::kill(program.Pid(), SIGINT), 0);
  const ProgramRun run = program.Wait();
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1),
            "quorvane: run interrupted\n")
      << run.err;
  EXPECT_EQ(db.Read("other.xml"), PeopleTable());  // DROP TABLE did not run
  std::string changed = LongRunTable();
  for (const char* n : {"6", "7", "8", "9"}) {
    const std::string from = "<field>" + std::string(n) + "</field>";
    for (size_t at; (at = changed.find(from)) != std::string::npos;)
      changed.replace(at, from.size(), "<field>1</field>");
  }
  // The signal came once the first change was made: the table is the
  // changed one, and the change it stopped kept the backup the change
  // before it left, whole.
  EXPECT_EQ(db.Read("numbers.xml"), changed);
  const std::string backup = db.Read("numbers.xml.bak");
  EXPECT_TRUE(backup == changed || backup == LongRunTable());
  EXPECT_EQ(db.Entries(), (std::vector<std::string>{"long.sql", "numbers.xml",
                                                    "numbers.xml.bak", "other.xml"}));
}

}  // namespace
}  // namespace qv::testing
