/*
 * Turns the command line into settings for the window, or into an order to end at once. Arguments
 * are read left to right in one pass, and the first help, version or mistaken argument returns
 * straight away, so whatever follows it is not looked at. A pass that reaches the end returns the
 * settings gathered on the way.
 */
#include "app/workbench/arguments.h"

#include <QString>

#include "app/version.h"

namespace qv::app {
namespace {

constexpr const char* kUsage = "usage: quorvane-workbench [FOLDER]";

constexpr const char* kHelp =
    "usage: quorvane-workbench [FOLDER]\n"
    "\n"
    "Opens the workbench window: query tabs, a database folder, Run, and the\n"
    "records of the result.\n"
    "\n"
    "  FOLDER             the database folder the window starts on (default:\n"
    "                     data/testdb/ in the program's folder)\n"
    "  --dark             draw the window in a dark palette\n"
    "  --quit-after SECONDS\n"
    "                     close the window that long after it shows\n"
    "  -h, --help         print this help and exit\n"
    "  --version          print the version and exit\n";

WorkbenchArguments Finished(int status) {
  WorkbenchArguments done;
  done.finished = true;
  done.exit_status = status;
  return done;
}

WorkbenchArguments UsageError(const std::string& what, std::ostream& err) {
  err << "quorvane-workbench: " << what << '\n'
      << kUsage << '\n'
      << "Try 'quorvane-workbench --help' for more information.\n";
  return Finished(2);
}

}  // namespace

WorkbenchArguments ParseWorkbenchArguments(const std::vector<std::string>& args,
                                           std::ostream& out, std::ostream& err) {
  WorkbenchArguments result;
  bool options_end = false;
  bool have_folder = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!options_end && arg == "--") {
      options_end = true;
    } else if (!options_end && (arg == "-h" || arg == "--help")) {
      out << kHelp;
      // The flush comes before the test so that a failed write shows in the stream's state and
      // turns the status from 0 into 2.
      out.flush();
      return Finished(out ? 0 : 2);
    } else if (!options_end && arg == "--version") {
      out << "quorvane-workbench " << kVersion << '\n';
      out.flush();
      return Finished(out ? 0 : 2);
    } else if (!options_end && arg == "--dark") {
      result.dark = true;
    } else if (!options_end && arg == "--quit-after") {
      bool ok = false;
      const double seconds =
          i + 1 < args.size() ? QString::fromStdString(args[i + 1]).toDouble(&ok) : 0;
      // A missing value or one that is no number leaves `ok` false; the negated range test also
      // turns away NaN, which fails both comparisons. The upper limit keeps the product within an
      // int: 86400 gives 86400000, and 1.5 gives 1500.
      if (!ok || !(seconds >= 0 && seconds <= 86400))
        return UsageError("--quit-after needs a number of seconds", err);
      result.quit_after_ms = static_cast<int>(seconds * 1000);
      ++i;
    } else if (!options_end && arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is too short for this branch and is taken as a folder.
      return UsageError("unknown option " + arg, err);
    } else if (have_folder) {
      return UsageError("one folder only, not also " + arg, err);
    } else if (arg.empty()) {
      return UsageError("the folder name is empty", err);
    } else {
      // "db" and "db/" both become "db/". back() relies on the empty name having been turned away
      // above.
      result.folder = arg.back() == '/' ? arg : arg + "/";
      have_folder = true;
    }
  }
  return result;
}

}  // namespace qv::app
