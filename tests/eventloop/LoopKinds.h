#pragma once
// The three loops the program runs on, each behind the same small driver, so that one table of
// cases holds them all to the same promises: Qt's (the window), the epoll loop (the program
// without a window) and the virtual-time fake (every core test).
//   spin(ms): run events for `ms` of the loop's time (real time, or virtual time in the fake);
//   busy(ms): the UI thread does something else for `ms`, serving nothing;
//   run(): serve events until quit() (the fake runs virtual time on until then);
//   settle(): give other threads a moment to post (only virtual time needs it: it passes at once).
#include <QCoreApplication>
#include <chrono>
#include <string>
#include <thread>

#include "frontend/qtcore/QtEventLoop.h"
#include "platform/fake/FakeEventLoop.h"
#include "platform/linux/EpollEventLoop.h"

namespace loop_test {

struct QtKind {
  static constexpr const char* kName = "Qt";
  QtKind() {
    static int argc = 1;
    static char name[] = "test_eventloop";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
  frontend::qtcore::QtEventLoop loop;
  void spin(int ms) { loop.processEventsFor(ms); }
  void busy(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  void run() { loop.run(); }
  void settle() {}
};

struct EpollKind {
  static constexpr const char* kName = "Epoll";
  platform::linux_::EpollEventLoop loop;
  void spin(int ms) { loop.processEventsFor(ms); }
  void busy(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  void run() { loop.run(); }
  void settle() {}
};

struct FakeKind {
  static constexpr const char* kName = "Fake";
  platform::fake::FakeEventLoop loop;
  void spin(int ms) { loop.advance(ms); }
  void busy(int ms) { loop.busy(ms); }
  void settle() { loop.waitForPosted(1); }
  void run() {
    // Virtual time goes on in small steps, waiting a moment of real time for work from other
    // threads, for at most a virtual hour.
    for (int step = 0; step < 360'000 && !loop.quitting(); ++step) {
      loop.waitForPosted(1);
      loop.advance(10);
    }
  }
};

// Names the typed tests' cases after the loop they run on.
struct KindNames {
  template <typename Kind>
  static std::string GetName(int) {
    return Kind::kName;
  }
};

}  // namespace loop_test
