// What runs before the first prompt or the script: the init file, then
// each -cmd command in order. The init file is -init FILE when given,
// else, for the interactive shell only, the user's own one (when it
// exists). Its lines are entries as if typed; a failing one is reported
// with its line number and the rest is read on.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "app/cli/line_editor.h"
#include "app/cli/run_options.h"
#include "app/cli/session.h"

namespace qv::app {

// $XDG_CONFIG_HOME/quorvane/quorvanerc, or ~/.config/quorvane/quorvanerc
// when XDG_CONFIG_HOME is not set (or not an absolute path); empty when
// neither can be found.
std::string DefaultInitFile();

// Runs the init file and the -cmd commands; false when one of them was
// .quit, and the program ends there.
bool StartUp(Session& session, const RunOptions& options, bool shell);

// Lines read from `in` without editing (-interactive on a pipe), each
// prompt written on `out`.
std::unique_ptr<LineSource> MakePlainLines(std::FILE* in, std::FILE* out);

}  // namespace qv::app
