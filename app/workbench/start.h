// Program start of the workbench: the main window is created with its
// dataset, whose log file must be made in the programs' own folder. When the
// window cannot be created the user is told why in a message box, and the
// program ends with a non-zero status instead of running without a log.
#pragma once

#include <memory>

#include "app/workbench/form1.h"

namespace qv::app {

// Creates the main window Form1 (FormCreate included). When that fails,
// shows a modal message box (object name "StartErrorBox") saying why and
// returns nullptr.
std::unique_ptr<TForm1> CreateMainForm();

}  // namespace qv::app
