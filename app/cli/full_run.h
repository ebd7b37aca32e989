// A run of full SQL in the runner and the shell: the script goes to the
// read-only SQLite reader of fullsql/ instead of the engine's dialect, and
// its outcome is printed as a run of the dialect is: the records in the
// current format on standard output (typed in json: numbers as numbers,
// null as null), the cause and error lines, the log and the stats line on
// standard error, and the same exit statuses. The log is the dataset's.
//
// The result is held until the statement has ended, so that in csv and
// json a run that fails (or that Ctrl+C stops) prints no records at all.
#pragma once

#include <string>

#include "app/cli/session.h"

namespace qv::app {

// Runs `script` (engine text, after the edge conversion) as full SQL
// against the session's folder. Returns the exit status of the run.
int RunFullRead(Session& session, const std::string& script);

}  // namespace qv::app
