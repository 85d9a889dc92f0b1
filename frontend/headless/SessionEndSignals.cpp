#include "frontend/headless/SessionEndSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace frontend::headless {
namespace {
volatile std::sig_atomic_t writeEnd = -1;

void onSignalHandler(int signal) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  if (writeEnd >= 0) {
    const ssize_t written = ::write(writeEnd, &number, 1);  // a full pipe already wakes the loop
    (void)written;
  }
  errno = saved;
}
}  // namespace

SessionEndSignals::SessionEndSignals(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
  if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot create the signal pipe");
  writeEnd = pipe_[1];
  notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { drain(); });
  struct sigaction action {};
  action.sa_handler = onSignalHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &previous_[i]);
}

SessionEndSignals::~SessionEndSignals() {
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
  writeEnd = -1;
  notifier_.reset();
  close(pipe_[0]);
  close(pipe_[1]);
}

void SessionEndSignals::drain() {
  unsigned char number = 0;
  while (::read(pipe_[0], &number, 1) == 1)
    if (onSignal_) onSignal_(number);
}

}  // namespace frontend::headless
