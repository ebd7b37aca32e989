#include "app/cli/runner.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <memory>

#include "app/cli/csv_import.h"
#include "app/cli/interrupts.h"
#include "app/cli/line_editor.h"
#include "app/cli/run_options.h"
#include "app/cli/script_input.h"
#include "app/cli/shell.h"
#include "app/cli/shell_runs.h"
#include "app/cli/start_up.h"
#include "app/cli/table_export.h"
#include "app/cli/table_tools.h"
#include "app/cli/terminal_text.h"
#include "app/version.h"
#include "platform/cancel.h"
#include "platform/folder_lock.h"
#include "platform/program_folder.h"

namespace qv::app {
namespace {

// The dataset's open discards the error of a folder that cannot be listed
// and opens empty, which would look like a run of an empty script; so the
// folder is tried first, and a missing one is reported as a failure.
bool CheckDatabaseFolder(const std::string& folder, std::ostream& err) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
  if (dir) return true;
  err << kProgram << "cannot open database folder " << folder << ": "
      << std::strerror(errno) << '\n';
  return false;
}

int UsageFailure(std::ostream& err, const std::string& what) {
  err << kProgram << what << '\n'
      << kUsage << '\n'
      << "Try 'quorvane --help' for more information.\n";
  return kExitFailure;
}

}  // namespace

int RunQuorvane(const std::vector<std::string>& args, std::FILE* in, std::ostream& out,
                std::ostream& err) {
  RunOptions options;
  try {
    options = ParseRunOptions(args, [] { return ProgramFolder(); });
  } catch (const UsageError& e) {
    return UsageFailure(err, e.what());
  }
  if (options.help || options.version) {
    if (options.help)
      out << kHelp;
    else
      out << "quorvane " << kVersion << '\n';
    out.flush();
    if (out) return kExitOk;
    err << kProgram << "cannot write to standard output\n";
    return kExitFailure;
  }

  const TerminalText text{!options.raw && LocaleIsUtf8()};
  if (options.tool != TableTool::kNone) return RunTableTool(options, text, out, err);
  const bool importing = !options.import_file.empty();
  const bool exporting = !options.export_table.empty();
  const bool terminal = ::isatty(::fileno(in));
  const bool shell = options.interactive || (!options.batch && !options.script_named &&
                                             !importing && !exporting && terminal);
  std::string script, table;
  try {
    if (importing || exporting)
      table = text.In(importing ? options.import_table : options.export_table);
    else if (!shell)
      script = text.In(ReadScript(options, in));
  } catch (const ScriptError& e) {
    err << kProgram << e.what() << '\n';
    return kExitFailure;
  } catch (const UsageError& e) {
    // A script that cannot be stored as it was written runs no statement.
    err << kProgram << e.what() << '\n';
    return kExitFailure;
  }
  if (!CheckDatabaseFolder(options.database, err)) return kExitFailure;
  FolderLock::SetDefaultWait(
      std::chrono::milliseconds(static_cast<long long>(options.wait_seconds * 1000)));

  try {
    Session session(options, text, out, err);
    session.Start();
    InterruptHandler interrupts;
    if (!StartUp(session, options, shell)) return kExitOk;
    if (shell) {
      // The prompt and the echo of what is typed go where the user sees
      // them also when the records are sent to a file.
      std::FILE* screen = ::isatty(::fileno(stdout)) ? stdout : stderr;
      std::unique_ptr<LineSource> lines = terminal
                                              ? MakeLineEditor(in, screen, HistoryFile())
                                              : MakePlainLines(in, screen);
      // Each run of the shell goes into the run history (the line
      // editor's; plain lines keep none).
      session.on_run = [&session, &lines](const std::string& script, int status) {
        lines->KeepRun(ShellRun(session, script, status));
      };
      const int status = RunShell(session, *lines);
      session.on_run = nullptr;
      return status;
    }
    if (importing)
      return ImportCsv(session, options.import_file, table, options.import_types);
    // A -cmd ".output FILE" has sent the output elsewhere.
    if (exporting)
      return session.OutputName().empty()
                 ? ExportTableToStandardOutput(session, table, out)
                 : ExportTable(session, table, session.Out());
    return session.Run(script);
  } catch (const std::exception& e) {
    // Nothing the run does should raise past the dataset; if it does, the
    // user still gets a message and a failure status rather than an abort.
    err << kProgram << e.what() << '\n';
    return kExitFailure;
  }
}

}  // namespace qv::app
