// The interactive shell: what `quorvane` does with no script when standard
// input is a terminal. Each entry is one run, exactly as a script file is
// run, printed in the current format; an entry goes on over further lines
// until one ends with ";" outside quotes and comments, or is empty. A line
// that begins an entry with "." is a shell command (.help lists them).
//
// The same loop, without prompts, reads the init file and, with .bail on,
// the files .read runs: their lines are entries as if typed.
#pragma once

#include <string>

#include "app/cli/dot_commands.h"
#include "app/cli/line_editor.h"
#include "app/cli/session.h"

namespace qv::app {

// Reads entries from `lines` until .quit or the end of the input (Ctrl+D)
// and returns the exit status, 0.
int RunShell(Session& session, LineSource& lines);

// Runs `text` (the lines of the file `name`, as typed) entry by entry.
// With `bail` it stops at the first entry that fails, saying so with the
// number of the line the entry began on, and fails; without, each
// failing entry is reported so and the rest runs. kQuit for a .quit.
CommandStatus RunScriptEntries(Session& session, const std::string& text,
                               const std::string& name, bool bail);

// Runs one command line given before the shell or script starts (-cmd):
// a dot command, or else SQL run as one entry.
CommandStatus RunCommandLine(Session& session, const std::string& line);

// Whether `entry` (its lines joined by LF) is complete: its last line is
// empty, or it ends with ";" outside quotes and "#" comments (which, as
// for the tokenizer, begin inside quotes too).
bool EntryComplete(const std::string& entry);

// The prompt that names the session's folder.
std::string ShellPrompt(const Session& session);

}  // namespace qv::app
