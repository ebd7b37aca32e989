// Program start of the workbench: the main window is created with its
// dataset and the log file in the programs' own folder. A log file that
// cannot be made is a warning on standard error, and the window starts
// with the log in memory only. When the window cannot be created the user
// is told why in a message box, and the program ends with a non-zero
// status.
#pragma once

#include <memory>
#include <ostream>

#include "app/workbench/form1.h"

namespace qv::app {

// Creates the main window Form1 (FormCreate included), writing the log
// file's warning, if any, on `err`. When that fails,
// shows a modal message box (object name "StartErrorBox") saying why and
// returns nullptr.
std::unique_ptr<TForm1> CreateMainForm(std::ostream& err);

}  // namespace qv::app
