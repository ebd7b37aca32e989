// Runs the built quorvane program as a user would, without a shell: the
// arguments are passed as they are, standard input comes from a given
// text, and standard output, standard error and the exit status are
// captured. Tests that run the program use it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/engine_fixture.h"

namespace qv::testing {

// The build folder of the programs, with the copies of data/ and sql/.
inline const std::string kAppDir = QUORVANE_APP_BUILD_DIR;
inline const std::string kProgram = kAppDir + "quorvane";

struct ProgramRun {
  int status = -1;  // exit status; -1 when the program did not exit normally
  std::string out;
  std::string err;
};

inline void PrintTo(const ProgramRun& run, std::ostream* os) {
  *os << "status " << run.status << "\nstdout:\n" << run.out << "stderr:\n" << run.err;
}

// Runs quorvane with `args` and `input` on its standard input, in the
// working folder `cwd` (the test's own when empty).
inline ProgramRun RunProgram(const std::vector<std::string>& args,
                             const std::string& input = "", const std::string& cwd = "") {
  TempFolder io;
  io.Write("in", input);
  const std::string in = io.Path() + "in", out = io.Path() + "out",
                    err = io.Path() + "err";

  std::vector<std::string> words = {kProgram};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    const int fd_in = ::open(in.c_str(), O_RDONLY);
    const int fd_out = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int fd_err = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd_in < 0 || fd_out < 0 || fd_err < 0) ::_exit(126);
    ::dup2(fd_in, 0);
    ::dup2(fd_out, 1);
    ::dup2(fd_err, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ProgramRun run;
  int wstatus = 0;
  if (pid < 0 || ::waitpid(pid, &wstatus, 0) != pid) {
    ADD_FAILURE() << "cannot run " << kProgram;
    return run;
  }
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  run.out = io.Read("out");
  run.err = io.Read("err");
  return run;
}

}  // namespace qv::testing
