#include "app/cli/session.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <exception>

#include "app/cli/dataset_walker.h"
#include "app/cli/full_run.h"
#include "app/cli/record_printer.h"
#include "platform/cancel.h"
#include "platform/errors.h"

namespace qv::app {

std::string LogLines(const std::string& text) {
  std::string lines;
  lines.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
      lines += text[i];
  return lines;
}

Session::Session(const RunOptions& options, TerminalText text, std::ostream& out,
                 std::ostream& err)
    : format(options.format),
      print{options.headers, options.separator, "\n", "", {}},
      stats(options.stats),
      show_log(options.show_log),
      full(options.full),
      database(options.database),
      text(text),
      max_input(options.max_input),
      out_(out),
      err_(err) {}

void Session::Start(const std::string& log_folder) {
  // A log file the programs' own folder cannot take (a HOME that is not
  // writable) costs the file only: the log stays in memory for --log and
  // .log, and the run goes on.
  data_set_ =
      log_folder.empty()
          ? std::make_unique<TQuorvane>(nullptr, LogFileFailure::kGoOn)
          : std::make_unique<TQuorvane>(nullptr, log_folder, LogFileFailure::kGoOn);
  const std::string warning = data_set_->LogFileWarning();
  if (!warning.empty()) err_ << kProgram << text.Out(warning) << '\n';
}

std::string Session::StatsLine(int64_t records, const TStrGrid::ChangeCounts& changes,
                               int64_t ms) {
  return std::to_string(records) + (records == 1 ? " record, " : " records, ") +
         std::to_string(changes.added) + " added, " + std::to_string(changes.removed) +
         " removed, " + std::to_string(changes.changed) + " changed, " +
         std::to_string(ms) + " ms";
}

bool Session::SetOutput(const std::string& target, bool once) {
  auto opened = std::make_unique<OutputTarget>(target, database);
  if (!opened->Stream()) {
    err_ << kProgram << "cannot send the output to " << text.Out(target) << ": "
         << text.Out(opened->Problem()) << '\n';
    return false;
  }
  EndOutput();
  target_ = std::move(opened);
  once_ = once;
  once_pending_ = once;
  return true;
}

void Session::EndOutput() {
  if (!target_) return;
  const std::string problem = target_->Close();
  target_.reset();
  once_ = false;
  once_pending_ = false;
  if (!problem.empty()) err_ << kProgram << text.Out(problem) << '\n';
}

namespace {

// The time the process has spent on the processor so far, in seconds:
// in its own code and in the system's for it.
void ProcessorTimes(double& user, double& system) {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  user = double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6;
  system = double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

bool ShowsFailedRuns(OutputFormat format) {
  return format == OutputFormat::kTable || format == OutputFormat::kBox ||
         format == OutputFormat::kLine;
}

int Session::Run(const std::string& script) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  double user_before = 0, system_before = 0;
  if (timer) ProcessorTimes(user_before, system_before);
  const int status = full ? RunFullRead(*this, script) : RunDialect(script);
  if (timer) {
    double user_after = 0, system_after = 0;
    ProcessorTimes(user_after, system_after);
    char line[128];
    std::snprintf(line, sizeof line, "Run Time: real %.3f user %f sys %f\n",
                  std::chrono::duration<double>(Clock::now() - start).count(),
                  user_after - user_before, system_after - system_before);
    err_ << line;
    err_.flush();
  }
  if (on_run) on_run(script, status);
  return status;
}

int Session::RunDialect(const std::string& script) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  // A Ctrl+C from before the run (at the prompt) does not stop it.
  ClearCancel();
  TQuorvane& data_set = *data_set_;
  data_set.Close();
  data_set.DataBase = database;
  data_set.Sql = script;
  try {
    data_set.Open();
  } catch (const std::exception& e) {
    err_ << kProgram << "cannot open the result: " << text.Out(e.what()) << '\n';
    return kExitFailure;
  }
  const int64_t ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  const std::string log = data_set.LogText();
  data_set.UpdateUndo();
  const std::string last_error = data_set.LastError();
  // Ctrl+C after the last statement had finished stopped nothing.
  const bool interrupted = CancelRequested() && !last_error.empty();
  ClearCancel();

  std::ostream& out = Out();
  if (ShowsFailedRuns(format) || last_error.empty()) {
    std::unique_ptr<RecordPrinter> printer = MakePrinter(out);
    // json writes the numbers of integer and float fields as numbers.
    std::vector<CellKind> kinds;
    const TStrGrid* result = data_set.ResultGrid();
    if (format == OutputFormat::kJson && result) {
      std::vector<std::string> types;
      for (int i = 0; i < result->ResultTypes.Count(); ++i)
        types.push_back(result->ResultTypes.Get(i));
      kinds = ColumnKinds(types);
    }
    PrintDataSet(data_set, *printer, kinds.empty() ? nullptr : &kinds);
  }
  out.flush();

  // What the statements passed over comes first, before any error line.
  for (const Note& note : data_set.Notes()) err_ << text.Out(note.text) << '\n';
  // The cause lines say why the run failed; the log holds them too, so
  // with the log shown they are not printed twice.
  if (show_log)
    err_ << text.Out(LogLines(log));
  else
    for (const std::string& cause : data_set.Causes()) err_ << text.Out(cause) << '\n';
  if (!last_error.empty()) err_ << text.Out(last_error) << '\n';
  const TStrGrid* grid = data_set.ResultGrid();
  const TStrGrid::ChangeCounts counts = grid ? grid->Changes : TStrGrid::ChangeCounts{};
  if (stats) err_ << StatsLine(data_set.RecordCount(), counts, ms) << '\n';
  if (changes)
    err_ << "changes: " << counts.added << " added, " << counts.removed << " removed, "
         << counts.changed << " changed\n";
  if (interrupted) err_ << kProgram << "run interrupted\n";
  err_.flush();

  if (!out) {
    err_ << kProgram
         << (target_ ? "cannot write the records to " + text.Out(target_->Name())
                     : std::string("cannot write the records to standard output"))
         << '\n';
    return kExitFailure;
  }
  if (interrupted) return kExitInterrupted;
  return last_error.empty() ? kExitOk : kExitRunError;
}

}  // namespace qv::app
