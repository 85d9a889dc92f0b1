#pragma once
// korvel.exe with its window: the core on the message loop, rendered by the main window, the
// device chooser and the countdown window.
#include "app/Options.h"

namespace frontend::win32 {

// Runs the program until it ends; the process exit code (0).
int runWithWindow(const app::Options& options);

}  // namespace frontend::win32
