/*
 * Runs a script through the full-SQL reader and reports the outcome on the session's two streams.
 * The reader pushes rows into a HeldResult, and once the run has ended the log's last error
 * decides whether those rows, a single error record or nothing is printed. The log carries the
 * outcome to the reporting code, so it must be started afresh before the run and filled by
 * LogOutcome before it is read.
 */
#include "app/cli/full_run.h"

#include <chrono>
#include <memory>
#include <vector>

#include "app/cli/record_printer.h"
#include "engine/log_file.h"
#include "fullsql/full_query.h"
#include "platform/cancel.h"

namespace qv::app {
namespace {

CellKind KindOf(fullsql::CellType type) {
  switch (type) {
    case fullsql::CellType::kInteger:
      return CellKind::kInteger;
    case fullsql::CellType::kReal:
      return CellKind::kReal;
    case fullsql::CellType::kNull:
      return CellKind::kNull;
    case fullsql::CellType::kText:
      break;
  }
  return CellKind::kText;
}

// The result as it comes, row by row, values and kinds each in one run.
class HeldResult : public fullsql::ResultSink {
 public:
  // A new result drops the rows of the one before, so Print shows the last one begun.
  void Begin(const std::vector<std::string>& given) override {
    names = given;
    began = true;
    values.clear();
    kinds.clear();
  }
  void Row(const std::vector<std::string>& row,
           const std::vector<fullsql::CellType>& types) override {
    // Rows lie end to end: with three columns, column 2 of row 1, both counted from 0, is at 1 * 3
    // + 2 = 5. kinds has to grow by the same amount, since Print uses one index for both.
    values.insert(values.end(), row.begin(), row.end());
    for (const fullsql::CellType type : types) kinds.push_back(KindOf(type));
  }

  void Print(RecordPrinter& printer) const {
    printer.Begin(names);
    const size_t width = names.size();
    // With no columns the step would be 0 and the loop would not end.
    if (width) {
      std::vector<std::string> row(width);
      std::vector<CellKind> row_kinds(width);
      for (size_t at = 0; at + width <= values.size(); at += width) {
        for (size_t c = 0; c < width; ++c) {
          row[c] = values[at + c];
          row_kinds[c] = kinds[at + c];
        }
        printer.RecordTyped(row, row_kinds);
      }
    }
    printer.End();
  }

  bool began = false;
  std::vector<std::string> names;
  std::vector<std::string> values;
  std::vector<CellKind> kinds;
};

}  // namespace

int RunFullRead(Session& session, const std::string& script) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  ClearCancel();
  // The run reports to the dataset's log, which starts afresh as at every
  // run; the dataset's result and undo state stay as the last run of the
  // dialect left them.
  TLogFile& log = CurrentLog();
  log.LastError.clear();
  log.StartRun();
  HeldResult result;
  const fullsql::Outcome outcome = fullsql::RunFullSql(session.database, script, result);
  fullsql::LogOutcome(log, outcome);
  const int64_t ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  const std::string last_error = log.LastError;
  // A Ctrl+C that came too late to make the run fail does not count as an interruption.
  const bool interrupted = CancelRequested() && !last_error.empty();
  ClearCancel();

  const TerminalText& text = session.text;
  std::ostream& out = session.Out();
  std::ostream& err = session.Err();
  if (ShowsFailedRuns(session.format) || last_error.empty()) {
    std::unique_ptr<RecordPrinter> printer = session.MakePrinter(out);
    if (last_error.empty()) {
      result.Print(*printer);
    } else {
      // As the dialect's failed run shows in the table format.
      printer->Begin({"Result"});
      printer->Record({last_error});
      printer->End();
    }
  }
  // Flushed before the error stream is written, so that on a terminal the records come before the
  // messages about them.
  out.flush();

  if (session.show_log)
    err << text.Out(LogLines(log.Text()));
  else
    for (const std::string& cause : log.RunCauses()) err << text.Out(cause) << '\n';
  if (!last_error.empty()) err << text.Out(last_error) << '\n';
  if (session.stats)
    err << Session::StatsLine(outcome.failure ? 0 : outcome.rows, {}, ms) << '\n';
  if (interrupted) err << kProgram << "run interrupted\n";
  err.flush();

  // A failed write outranks the other statuses, since records may be lost even when the run itself
  // succeeded.
  if (!out) {
    err << kProgram << "cannot write the records to standard output\n";
    return kExitFailure;
  }
  if (interrupted) return kExitInterrupted;
  return last_error.empty() ? kExitOk : kExitRunError;
}

}  // namespace qv::app
