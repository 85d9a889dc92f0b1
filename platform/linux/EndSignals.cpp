#include "platform/linux/EndSignals.h"

#include <pthread.h>
#include <signal.h>

namespace platform::linux_ {

namespace {
sigset_t endSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kEndSignals) sigaddset(&set, signal);
  return set;
}
}  // namespace

void holdEndSignals() {
  const sigset_t set = endSignalSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void releaseEndSignals() {
  const sigset_t set = endSignalSet();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace platform::linux_
