// The runner's commands on table files given by their paths, made for
// version control: --merge (git's merge driver), --diff (its diff
// driver), --export-file (its textconv) and --git-setup. None of them
// runs a script, takes the folder's lock or writes a log file.
#pragma once

#include <ostream>

#include "app/cli/run_options.h"
#include "app/cli/terminal_text.h"

namespace qv::app {

// Runs the command `options.tool`. Returns the exit status: for --merge 0
// when clean and 1 when conflicts are left marked; for --diff 0 when equal
// and 1 when not (always 0 with git's seven arguments, which git takes for
// a failed driver otherwise); 2 when a file cannot be read or is no table.
int RunTableTool(const RunOptions& options, const TerminalText& text, std::ostream& out,
                 std::ostream& err);

}  // namespace qv::app
