// Tab in the shell: the words the engine's completion offers
// (engine/completion.h) for the entry typed so far and the line being
// typed, in the session's folder, crossing the terminal's edge as every
// script does. A line that begins an entry with "." is a shell command,
// for which nothing is offered.
#pragma once

#include <string>

#include "app/cli/line_editor.h"
#include "app/cli/session.h"

namespace qv::app {

// Completes from `entry`, the lines of the entry before the one being
// typed (joined by LF; empty on an entry's first line), which must live
// while the completer is used. The folder is the session's at each Tab.
LineSource::Completer ShellCompleter(const Session& session, const std::string& entry);

}  // namespace qv::app
