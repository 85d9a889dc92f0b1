#pragma once
// The program without a window: the same core, its model logged instead of shown.
#include <functional>

#include "app/Options.h"
#include "frontend/headless/Log.h"
#include "platform/linux/FdEventLoop.h"

namespace frontend::headless {

// Runs the program on the epoll loop until it ends, logging to the journal or standard error;
// the process exit code (0, or 1 when no event loop can be made).
int run(const app::Options& options);

// The same on a loop of the caller's (the benchmarks compare loops): `serve` runs the loop until
// it is told to quit. The caller has logged the start line.
int runOn(const app::Options& options, Log& log, platform::linux_::FdEventLoop& loop,
          const std::function<void()>& serve);

}  // namespace frontend::headless
