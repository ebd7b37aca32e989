// quorvane-run: runs one SQL script against a database folder and prints
// the result grid, the log and the last error. It does what one run of
// the workbench does, without the window.
//
//   quorvane-run [--db FOLDER] [SCRIPT_FILE | -e "SQL"]
//
// Exit code 0 when the run reported no error, 1 when it did (or ended
// early on an error outside any statement), 2 for bad arguments or an
// unreadable script file.
#include <clocale>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/grid_printer.h"
#include "app/cli/run_options.h"
#include "engine/log_file.h"
#include "engine/str_grid.h"
#include "platform/errors.h"
#include "platform/file_system.h"

namespace {

constexpr int kUsageExit = 2;

// Runs the script as the workbench's guarded open does: errors outside
// any statement end the run and are not shown as results. Returns false
// when that happened.
bool RunScript(qv::TStrGrid& grid, const std::string& script) {
  try {
    grid.Execute(script);
    return true;
  } catch (const std::exception& e) {
    std::cerr << "quorvane-run: the run ended early: " << e.what() << '\n';
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Log time stamps follow the user's date and time settings.
  std::setlocale(LC_ALL, "");

  const std::string exe_folder = qv::ExecutableFolder();
  qv::app::RunOptions options;
  std::string script;
  try {
    options = qv::app::ParseRunOptions(std::vector<std::string>(argv + 1, argv + argc),
                                       exe_folder);
    if (options.help) {
      std::cout << qv::app::kUsage << '\n';
      return 0;
    }
    script = options.inline_script ? options.script_text
                                   : qv::app::ReadScriptFile(options.script_file);
  } catch (const qv::app::UsageError& e) {
    std::cerr << "quorvane-run: " << e.what() << '\n' << qv::app::kUsage << '\n';
    return kUsageExit;
  }

  // The log file is created empty beside the program, as at workbench
  // start. Where that folder is read-only the run goes on with a log that
  // is kept in memory only.
  std::unique_ptr<qv::TLogFile> log;
  try {
    log = qv::CreateLog(exe_folder);
  } catch (const qv::InOutError& e) {
    std::cerr << "quorvane-run: log file not written: " << e.what() << '\n';
  }
  qv::TLogFile& current = qv::CurrentLog();
  current.LastError.clear();

  qv::TStrGrid grid;
  grid.DataBasePath = options.database;
  const bool completed = RunScript(grid, script);

  qv::app::PrintGrid(grid, std::cout);
  std::cout << '\n';
  qv::app::PrintLog(current, std::cout);
  std::cout.flush();
  if (!current.LastError.empty()) std::cerr << current.LastError << '\n';
  return completed && current.LastError.empty() ? 0 : 1;
}
