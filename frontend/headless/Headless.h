#pragma once
// The program without a window: the same core, its model logged instead of shown.
#include "app/Options.h"

namespace frontend::headless {

// Runs the program on QtCore's event loop until it ends; the process exit code (always 0).
int run(const app::Options& options);

}  // namespace frontend::headless
