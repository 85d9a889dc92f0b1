#pragma once
// Whether the window has a display to open on. Qt ends the process with SIGABRT (and a core) when
// its platform plugin finds none; the program asks first and runs without a window instead.
#include <string>

namespace frontend::qt {

// Empty when a window may be tried: QT_QPA_PLATFORM names a platform (the user chose), or
// DISPLAY or WAYLAND_DISPLAY names a display that is reached or is not a local one (a remote X
// display is left to Qt). Otherwise why there is none, for the user: "DISPLAY and
// WAYLAND_DISPLAY are not set", or which local display does not answer.
std::string missingDisplay();

}  // namespace frontend::qt
