// The interactive shell: what `quorvane` does with no script when standard
// input is a terminal. Each entry is one run, exactly as a script file is
// run, printed in the current format; an entry goes on over further lines
// until one ends with ";" outside quotes and comments, or is empty. A line
// that begins an entry with "." is a shell command (.help lists them).
#pragma once

#include <string>

#include "app/cli/line_editor.h"
#include "app/cli/session.h"

namespace qv::app {

// Reads entries from `lines` until .quit or the end of the input (Ctrl+D)
// and returns the exit status, 0.
int RunShell(Session& session, LineSource& lines);

// Whether `entry` (its lines joined by LF) is complete: its last line is
// empty, or it ends with ";" outside quotes and "#" comments (which, as
// for the tokenizer, begin inside quotes too).
bool EntryComplete(const std::string& entry);

// The prompt that names the session's folder.
std::string ShellPrompt(const Session& session);

}  // namespace qv::app
