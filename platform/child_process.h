// Running another program and collecting what it prints: the program is
// found on PATH and handed its arguments as they are, never through a
// shell, so no argument can change what is run. Its standard input reads
// nothing.
#pragma once

#include <string>
#include <vector>

namespace qv {

struct ProgramOutcome {
  // The exit status; -1 when the program could not be started or did not
  // exit normally.
  int status = -1;
  std::string out;
  std::string err;
  // Why it could not be started, when it could not.
  std::string failure;
};

// Runs `argv[0]` with the arguments `argv` and waits for it to end.
ProgramOutcome RunProgram(const std::vector<std::string>& argv);

}  // namespace qv
