#pragma once
// SIGTERM, SIGHUP and SIGINT as the end of the session, delivered on the UI thread: the signal
// handler only writes the signal's number to a pipe, which a QSocketNotifier watches. One instance
// at a time; it restores the previous handlers when it goes.
#include <QSocketNotifier>
#include <csignal>
#include <functional>
#include <memory>

namespace frontend::headless {

class SessionEndSignals {
 public:
  // `onSignal` runs on the loop's thread with the signal's number, once per signal received.
  explicit SessionEndSignals(std::function<void(int signal)> onSignal);
  ~SessionEndSignals();
  SessionEndSignals(const SessionEndSignals&) = delete;
  SessionEndSignals& operator=(const SessionEndSignals&) = delete;

  static constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

 private:
  void drain();

  std::function<void(int)> onSignal_;
  int pipe_[2] = {-1, -1};
  struct sigaction previous_[3] = {};
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace frontend::headless
