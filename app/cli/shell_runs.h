// What the run history keeps of a run the shell made: the entry's script,
// the session's folder, the time, and the outcome and record count the
// session's dataset reports.
#pragma once

#include <string>

#include "app/cli/session.h"
#include "app/common/run_history.h"

namespace qv::app {

// The run of `script` that `session` has just made; `status` is what
// Session::Run returned.
RunRecord ShellRun(Session& session, const std::string& script, int status);

}  // namespace qv::app
