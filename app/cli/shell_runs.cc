/*
 * Fills one history record from the session and its dataset, which must still hold the error and
 * result of that run.
 */
#include "app/cli/shell_runs.h"

#include <ctime>

namespace qv::app {

RunRecord ShellRun(Session& session, const std::string& script, int status) {
  RunRecord run;
  run.time = int64_t(std::time(nullptr));
  run.source = session.full ? "shell full SQL" : "shell";
  run.folder = session.database;
  run.text = script;
  TQuorvane& data_set = session.DataSet();
  const std::string error = data_set.LastError();
  // Tested before the error text, so a stopped run is recorded as interrupted even when the
  // dataset also reports an error.
  if (status == kExitInterrupted)
    run.outcome = "interrupted";
  else if (!error.empty())
    run.outcome = error;
  else if (status == kExitFailure)
    run.outcome = "the result could not be opened";
  else
    run.outcome = "ok";
  if (status != kExitFailure && data_set.FieldCount() > 0)
    run.records = data_set.RecordCount();
  return run;
}

}  // namespace qv::app
