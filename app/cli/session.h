// The runner's one dataset and the runs made on it: a command-line run
// makes one, the shell many. A run goes the way the workbench's Run does
// (close, set DataBase, set Sql, open); its records are printed in the
// current format on standard output, then the log when asked, the last
// error and the stats line on standard error.
//
// Standard output holds data only in the formats made for other tools (csv,
// json, list, tabs, markdown): a run that reports an error, or that was
// stopped, prints no records there, whatever its result holds. The formats
// made for the eye (table, box, line) show the result as the window does.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "app/cli/output_target.h"
#include "app/cli/record_printer.h"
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
  // Called after every run with its script and exit status; the shell on
  // a terminal keeps the run in the run history with it.
  std::function<void(const std::string& script, int status)> on_run;

  // What the shell's dot commands change.
  OutputFormat format;
  PrintSettings print;
  bool stats;
  bool show_log;
  bool timer = false;    // after each run, its real, user and system time
  bool changes = false;  // after each run, what its changes added, removed, changed
  bool bail = false;     // .read stops at the first failing entry
  bool full;             // scripts run as full SQL (app/cli/full_run.h)
  std::string database;  // ends in "/"
  const TerminalText text;
  // The most a script and a CSV value may hold (--max-input), in bytes.
  const size_t max_input;

  TQuorvane& DataSet() { return *data_set_; }
  // Standard output, or the file or command .output or .once sent it to.
  std::ostream& Out() { return target_ ? *target_->Stream() : out_; }
  std::ostream& Err() { return err_; }
  // A printer of the current format and settings, printing on `out`.
  std::unique_ptr<RecordPrinter> MakePrinter(std::ostream& out) const {
    return MakeRecordPrinter(format, out, text.utf8, print);
  }

  // Sends what Out() gets to `target` ("FILE" or "| COMMAND", see
  // output_target.h), until EndOutput, or with `once` until the next
  // EndOnce. False, with the reason on Err(), when it cannot be opened;
  // the output then stays where it was.
  bool SetOutput(const std::string& target, bool once);
  void EndOutput();
  // What ends each shell entry and command: a .once target is closed
  // after the entry that follows the .once.
  void EndOnce() {
    if (once_pending_)
      once_pending_ = false;
    else if (once_)
      EndOutput();
  }
  // What .output or .once named; empty for standard output.
  std::string OutputName() const { return target_ ? target_->Name() : ""; }

  // The stats line: "N records, M added, K removed, L changed, T ms".
  static std::string StatsLine(int64_t records, const TStrGrid::ChangeCounts& changes,
                               int64_t ms);

 private:
  std::ostream& out_;
  std::ostream& err_;
  // Run in the engine's dialect.
  int RunDialect(const std::string& script);

  std::unique_ptr<TQuorvane> data_set_;
  std::unique_ptr<OutputTarget> target_;
  bool once_ = false;
  bool once_pending_ = false;  // the .once itself has not yet ended
};

// Whether a run that failed shows its message in `format` (the formats
// made for the eye); the others print nothing of it on standard output.
bool ShowsFailedRuns(OutputFormat format);

// The log's text with LF line ends, as a terminal shows lines.
std::string LogLines(const std::string& text);

}  // namespace qv::app
