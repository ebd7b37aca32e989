// The dark palette of --dark: light text on near-black bases in Qt's own
// style, for a desktop whose dark theme the window does not follow.
#pragma once

#include <QPalette>

namespace qv::app {

QPalette DarkPalette();
// Gives the application Qt's Fusion style and DarkPalette().
void UseDarkPalette();

}  // namespace qv::app
