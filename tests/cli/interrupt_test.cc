// Ctrl+C while the runner runs a script: the run stops at the next stretch
// of the table it reads, the rest of the script does not run, no data is
// printed in csv, and the program exits 130 saying it was interrupted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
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

// The table is a pipe fed by the test, so the program is known to be in
// the middle of reading it when the signal comes.
TEST(Interrupt, StopsTheRunAtTheNextStretchItReads) {
  std::signal(SIGPIPE, SIG_IGN);  // the program stops reading the pipe
  TempFolder db;
  db.Write("other.xml", PeopleTable());
  const std::string pipe = db.Path() + "numbers.xml";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

  StartedProgram program({"--db", db.Path(), "--format", "csv", "-e",
                          "SELECT * FROM numbers; DROP TABLE other"});
  const int fd = ::open(pipe.c_str(), O_WRONLY);  // waits for the program's read
  ASSERT_GE(fd, 0);
  const std::string head =
      kProlog + "\r\n<table fields=\"n\" types=\"integer\">\r\n" + Records(0, 10);
  ASSERT_EQ(::write(fd, head.data(), head.size()), ssize_t(head.size()));
  // The program has read what there is and waits for more.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(::kill(program.Pid(), SIGINT), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string rest = Records(10, 100) + "</table>\r\n";
  [[maybe_unused]] ssize_t put = ::write(fd, rest.data(), rest.size());
  ::close(fd);

  const ProgramRun run = program.Wait();
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1),
            "quorvane: run interrupted\n")
      << run.err;
  EXPECT_EQ(db.Read("other.xml"), PeopleTable());  // DROP TABLE did not run
}

}  // namespace
}  // namespace qv::testing
