#pragma once
// korvel.exe without a window: the same core on the message loop, with what the window would show
// logged, as the Linux program without a window does. The window front end takes over from here.
#include "app/Options.h"

namespace frontend::win32 {

// Runs the program until it ends; the process exit code (0).
int runWithoutWindow(const app::Options& options);

}  // namespace frontend::win32
