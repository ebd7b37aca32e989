// One invocation of the quorvane command: parses the arguments, then runs
// the script, the import or the export they name, or, with no script and a
// terminal on standard input, the interactive shell. main() only hands
// over the process's arguments and standard streams.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "app/cli/session.h"

namespace qv::app {

// `args` are the arguments after the program name; `in` is read for a
// script from standard input; records go to `out`, the log, the last
// error and every failure message to `err`. Returns the exit status.
int RunQuorvane(const std::vector<std::string>& args, std::FILE* in, std::ostream& out,
                std::ostream& err);

}  // namespace qv::app
