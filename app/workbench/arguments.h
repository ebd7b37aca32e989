// The workbench program's own arguments: an optional database folder to
// start on; --help and --version, which print and end the program before
// any window is made, as the runner's do; and --quit-after SECONDS, with
// which the window closes itself that long after it shows, as if the user
// closed it (checks of an installed program start and end the window that
// way, without a user); --dark, for a desktop whose dark theme Qt does not
// follow. Anything else is a usage error. Qt's own options (-platform, ...)
// are taken out by QApplication before these are read.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qv::app {

struct WorkbenchArguments {
  // The folder for the folder box, ending in "/"; empty for the default.
  std::string folder;
  // Milliseconds after which the window closes itself; -1 for never.
  int quit_after_ms = -1;
  // --dark: the window is drawn in a dark palette, whatever the desktop's.
  bool dark = false;
  // Set when the program is to end at once with this exit status, having
  // printed what it was asked for (or the usage error).
  bool finished = false;
  int exit_status = 0;
};

// Reads `args` (the program name first). Help and version go to `out`, a
// usage error to `err` with status 2.
WorkbenchArguments ParseWorkbenchArguments(const std::vector<std::string>& args,
                                           std::ostream& out, std::ostream& err);

}  // namespace qv::app
