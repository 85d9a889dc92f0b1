#pragma once
// The loops the program runs on, each behind the same small driver, so that one table of cases
// holds them all to the same promises: on Linux Qt's (the window), the epoll loop (the program
// without a window) and the virtual-time fake (every core test); on Windows the message loop.
//   spin(ms): run events for `ms` of the loop's time (real time, or virtual time in the fake);
//   busy(ms): the UI thread does something else for `ms`, serving nothing;
//   modal(ms): a modal box open for `ms`, with the loop of its own that a box runs;
//   run(): serve events until quit() (the fake runs virtual time on until then);
//   settle(): give other threads a moment to post (only virtual time needs it: it passes at once).
// kVirtualTime: the loop's times are exact (the fake), not measured.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/fake/FakeEventLoop.h"

#ifdef _WIN32
#include "platform/windows/MessageLoop.h"
#else
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "frontend/qtcore/QtEventLoop.h"
#include "platform/linux/EpollEventLoop.h"
#endif

namespace loop_test {

inline void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A loop of the program's, on real time.
template <typename Loop>
struct RealTimeKind {
  static constexpr bool kVirtualTime = false;
  Loop loop;
  void spin(int ms) { loop.processEventsFor(ms); }
  void busy(int ms) { sleepMs(ms); }
  void run() { loop.run(); }
  void settle() {}
};

#ifdef _WIN32

// An EnumThreadWindows callback: the thread's message box (the dialog class) into *found.
inline BOOL CALLBACK findMessageBox(HWND window, LPARAM found) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (std::wstring(name) != L"#32770") return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

struct WindowsKind : RealTimeKind<platform::windows::MessageLoop> {
  static constexpr const char* kName = "Windows";
  // A message box: Windows' own modal loop, not the program's; another thread closes it.
  void modal(int ms) {
    const int64_t until = loop.nowMs() + ms;
    const DWORD uiThread = GetCurrentThreadId();
    std::thread closer([&] {
      HWND box = nullptr;
      for (int tries = 0; tries < 5000 && !box; ++tries) {
        EnumThreadWindows(uiThread, &findMessageBox, reinterpret_cast<LPARAM>(&box));
        if (!box) sleepMs(1);
      }
      const int64_t left = until - loop.nowMs();
      if (left > 0) sleepMs(static_cast<int>(left));
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    MessageBoxW(nullptr, L"open", L"Korvel", MB_OK);
    closer.join();
  }
};

#else

// Qt's loop wants its application first.
struct QtApplication {
  QtApplication() {
    static int argc = 1;
    static char name[] = "test_eventloop";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
};

struct QtKind : QtApplication, RealTimeKind<frontend::qtcore::QtEventLoop> {
  static constexpr const char* kName = "Qt";
  // The loop a dialog's exec() runs.
  void modal(int ms) {
    QEventLoop box;
    QTimer::singleShot(ms, Qt::PreciseTimer, &box, &QEventLoop::quit);
    box.exec(QEventLoop::DialogExec);
  }
};

struct EpollKind : RealTimeKind<platform::linux_::EpollEventLoop> {
  static constexpr const char* kName = "Epoll";
  // The program without a window has no boxes; a handler that waits runs the loop like one.
  void modal(int ms) { loop.processEventsFor(ms); }
};

#endif

struct FakeKind {
  static constexpr const char* kName = "Fake";
  static constexpr bool kVirtualTime = true;
  platform::fake::FakeEventLoop loop;
  void spin(int ms) { loop.advance(ms); }
  void busy(int ms) { loop.busy(ms); }
  void settle() { loop.waitForPosted(1); }
  // The fake desktop's box runs virtual time on while it is open.
  void modal(int ms) { loop.advance(ms); }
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

#ifdef _WIN32
// The fake is the same code on both systems: its rows run in the Linux build only, each case
// under Wine costing a program start.
using Kinds = ::testing::Types<WindowsKind>;
#else
using Kinds = ::testing::Types<QtKind, EpollKind, FakeKind>;
#endif

}  // namespace loop_test
