// The runner's one dataset and the runs made on it: a command-line run
// makes one, the shell many. A run goes the way the workbench's Run does
// (close, set DataBase, set Sql, open); its records are printed in the
// current format on standard output, then the log when asked, the last
// error and the stats line on standard error.
//
// Standard output holds data only in the csv and json formats: a run that
// reports an error, or that was stopped, prints no records there, whatever
// its result holds. The table format shows the result as the window does.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "app/cli/run_options.h"
#include "app/cli/terminal_text.h"
#include "dataset/quorvane.h"

namespace qv::app {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRunError = 1;       // the run reported an error
inline constexpr int kExitFailure = 2;        // usage, script, folder or open failure
inline constexpr int kExitInterrupted = 130;  // Ctrl+C stopped the run

inline constexpr const char* kProgram = "quorvane: ";

class Session {
 public:
  Session(const RunOptions& options, TerminalText text, std::ostream& out,
          std::ostream& err);

  // Creates the dataset and its log, in the programs' own folder or in
  // `log_folder` (ending in "/") when one is given; a log file that cannot
  // be created is a warning on `err`, and the log is then kept in memory
  // only.
  void Start(const std::string& log_folder = "");

  // Runs `script` (engine text, after the edge conversion) as one run and
  // prints its outcome. Returns the exit status of the run.
  int Run(const std::string& script);

  // What the shell's dot commands change.
  OutputFormat format;
  bool stats;
  bool show_log;
  bool full;             // scripts run as full SQL (app/cli/full_run.h)
  std::string database;  // ends in "/"
  const TerminalText text;
  // The most a script and a CSV value may hold (--max-input), in bytes.
  const size_t max_input;

  TQuorvane& DataSet() { return *data_set_; }
  std::ostream& Out() { return out_; }
  std::ostream& Err() { return err_; }

  // The stats line: "N records, M added, K removed, L changed, T ms".
  static std::string StatsLine(int64_t records, const TStrGrid::ChangeCounts& changes,
                               int64_t ms);

 private:
  std::ostream& out_;
  std::ostream& err_;
  std::unique_ptr<TQuorvane> data_set_;
};

// The log's text with LF line ends, as a terminal shows lines.
std::string LogLines(const std::string& text);

}  // namespace qv::app
