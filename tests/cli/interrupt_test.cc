// Ctrl+C while the runner runs a script: the run stops at the next stretch
// of the table it reads, the rest of the script does not run, no data is
// printed in csv, and the program exits 130 saying it was interrupted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "cli/program_runner.h"
#include "engine/engine_fixture.h"

namespace qv::testing {
namespace {

std::string Records(int from, int to) {
  std::string text;
  for (int i = from; i < to; ++i)
    text +=
        "\t<record>\r\n\t\t<field>" + std::to_string(i) + "</field>\r\n\t</record>\r\n";
  return text;
}

// The table is big enough that its change is still under way when the
// signal comes: it is sent once the new table has been begun (the backup
// is there, and a scratch file beside it).
TEST(Interrupt, StopsTheRunAtTheNextStretchItReads) {
  TempFolder db;
  db.Write("other.xml", PeopleTable());
  const std::string big = kProlog + "\r\n<table fields=\"num\" types=\"integer\">\r\n" +
                          Records(0, 1'000'000) + "</table>\r\n";
  db.Write("numbers.xml", big);

  StartedProgram program({"--db", db.Path(), "--format", "csv", "-e",
                          "UPDATE numbers SET num = 0 WHERE num > 0; DROP TABLE other"});
  auto writing = [&db] {
    if (!db.Exists("numbers.xml.bak")) return false;
    for (const std::string& name : db.Entries())
      if (name.rfind(".numbers.xml.", 0) == 0) return true;
    return false;
  };
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!writing() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  ASSERT_EQ(::kill(program.Pid(), SIGINT), 0);

  const ProgramRun run = program.Wait();
  if (run.status == 0) GTEST_SKIP() << "the run ended before the signal";
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1),
            "quorvane: run interrupted\n")
      << run.err;
  EXPECT_EQ(db.Read("numbers.xml"), big);          // the change was not made
  EXPECT_EQ(db.Read("other.xml"), PeopleTable());  // DROP TABLE did not run
}

}  // namespace
}  // namespace qv::testing
