#pragma once
// The termination signals that announce the end of the session: SIGTERM, SIGHUP and SIGINT.
// They are held (blocked) from the first line of main, so that one that comes while the program
// starts waits instead of killing the process; the session-end watcher lets them through once it
// listens, and the one that waited is then handled like any other.
#include <array>
#include <csignal>

namespace platform::linux_ {

inline constexpr std::array<int, 3> kEndSignals{SIGTERM, SIGHUP, SIGINT};

// Blocks the end signals in the calling thread and in every thread it starts from then on (also
// across exec). Call first thing in main, before any other thread exists.
void holdEndSignals();
// Unblocks them in the calling thread: a signal that waited is delivered now.
void releaseEndSignals();

}  // namespace platform::linux_
