// One run of the quorvane command: parses the arguments, reads the script,
// runs it in the one TQuorvane the way the workbench's Run does (close,
// set DataBase, set Sql, open), prints the records with the chosen
// printer, then the log when asked and the last error. main() only hands
// over the process's arguments and standard streams.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace qv::app {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRunError = 1;  // the run reported an error
inline constexpr int kExitFailure = 2;   // usage, script, folder or open failure

// `args` are the arguments after the program name; `in` is read for a
// script from standard input; records go to `out`, the log, the last
// error and every failure message to `err`. Returns the exit status.
int RunQuorvane(const std::vector<std::string>& args, std::FILE* in, std::ostream& out,
                std::ostream& err);

}  // namespace qv::app
