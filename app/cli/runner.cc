#include "app/cli/runner.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>

#include "app/cli/dataset_walker.h"
#include "app/cli/record_printer.h"
#include "app/cli/run_options.h"
#include "app/cli/script_input.h"
#include "app/version.h"
#include "dataset/quorvane.h"
#include "platform/errors.h"
#include "platform/program_folder.h"

namespace qv::app {
namespace {

constexpr const char* kProgram = "quorvane: ";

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

// The log's text with LF line ends, as a terminal shows lines.
std::string LogLines(const std::string& text) {
  std::string lines;
  lines.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
      lines += text[i];
  return lines;
}

int Run(const RunOptions& options, const std::string& script, std::ostream& out,
        std::ostream& err) {
  std::unique_ptr<TQuorvane> data_set;
  try {
    data_set = std::make_unique<TQuorvane>();
  } catch (const InOutError& e) {
    err << kProgram << "cannot create the log file beside the program: " << e.what()
        << '\n';
    return kExitFailure;
  }

  data_set->Close();
  data_set->DataBase = options.database;
  data_set->Sql = script;
  try {
    data_set->Open();
  } catch (const std::exception& e) {
    err << kProgram << "cannot open the result: " << e.what() << '\n';
    return kExitFailure;
  }

  std::unique_ptr<RecordPrinter> printer = MakeRecordPrinter(options.format, out);
  PrintDataSet(*data_set, *printer);
  out.flush();

  const std::string log = data_set->LogText();
  data_set->UpdateUndo();
  const std::string last_error = data_set->LastError();
  if (options.show_log) err << LogLines(log);
  if (!last_error.empty()) err << last_error << '\n';

  if (!out) {
    err << kProgram << "cannot write the records to standard output\n";
    return kExitFailure;
  }
  return last_error.empty() ? kExitOk : kExitRunError;
}

}  // namespace

int RunQuorvane(const std::vector<std::string>& args, std::FILE* in, std::ostream& out,
                std::ostream& err) {
  RunOptions options;
  std::string script;
  try {
    options = ParseRunOptions(args, ProgramFolder());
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
    script = ReadScript(options, in);
  } catch (const UsageError& e) {
    err << kProgram << e.what() << '\n'
        << kUsage << '\n'
        << "Try 'quorvane --help' for more information.\n";
    return kExitFailure;
  } catch (const ScriptError& e) {
    err << kProgram << e.what() << '\n';
    return kExitFailure;
  }
  if (!CheckDatabaseFolder(options.database, err)) return kExitFailure;

  try {
    return Run(options, script, out, err);
  } catch (const std::exception& e) {
    // Nothing the run does should raise past the dataset; if it does, the
    // user still gets a message and a failure status rather than an abort.
    err << kProgram << e.what() << '\n';
    return kExitFailure;
  }
}

}  // namespace qv::app
