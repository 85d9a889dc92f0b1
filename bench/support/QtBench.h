#pragma once
// What every in-process bench does first: the offscreen platform unless a display is chosen, and
// the silent loopback network when the bench probes.
#include <cstdio>
#include <cstdlib>

#include "bench/support/SilentLoopback.h"

namespace bench {

// Before the QApplication and before any thread. Ends the process when the network is needed
// and cannot be made: the bench never probes an address outside a namespace of its own.
inline void prepareProcess(bool probes) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (!probes) return;
  if (const auto error = enterSilentLoopback()) {
    std::fprintf(stderr, "no private loopback network for the probe: %s\n", error->c_str());
    std::exit(1);
  }
}

}  // namespace bench
