#pragma once
// The program without a window: the same core, its model logged instead of shown.
#include "app/Options.h"

namespace frontend::headless {

// Runs the program on the epoll loop until it ends; the process exit code (0, or 1 when no
// event loop can be made).
int run(const app::Options& options);

}  // namespace frontend::headless
