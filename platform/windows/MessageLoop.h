#pragma once
// The UI thread's event loop on the thread's Windows message queue. A hidden top-level window of
// its own receives the posted work, the WM_TIMER that wakes it for the program's timers and the
// messages that Windows broadcasts to top-level windows only (WM_DEVICECHANGE,
// WM_QUERYENDSESSION): the platform's services hook into those through onMessage(). Modal boxes
// run their own message loop, so timers and posted work go on while one is open.
//
// The timers are the loop's own (platform::LoopTimers), not one SetTimer each: Windows makes a
// WM_TIMER only when the queue holds nothing else, so a stream of posted work would hold every
// tick back. Here the due ticks run before each piece of posted work, in whatever loop takes the
// messages (a box's too); the one SetTimer only wakes a loop that has nothing else to do, and
// the loop's own waits end at the next due time.
#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "platform/EventLoop.h"
#include "platform/LoopTimers.h"

namespace platform::windows {

class MessageLoop : public EventLoop {
 public:
  // Creates the loop's window on the calling thread, which becomes the UI thread.
  MessageLoop();
  ~MessageLoop() override;
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  void post(std::function<void()> work) override;
  std::unique_ptr<Timer> createTimer(int intervalMs, std::function<void()> onTick) override;
  void processPendingEvents() override;
  void processEventsFor(int ms) override;
  int64_t nowMs() const override;
  // Safe from any thread: the loop ends once the current handler has returned.
  void quit() override;
  bool quitting() const override { return quitting_; }

  // Runs the message loop until quit(); returns the exit code of the WM_QUIT that ends it (0).
  int run();

  // The loop's window.
  HWND window() const { return window_; }
  // A handler for one message to the loop's window: it answers the message, or gives nothing to
  // leave it to the default handling. One handler per message; a new one replaces the old.
  using MessageHandler = std::function<std::optional<LRESULT>(WPARAM, LPARAM)>;
  void onMessage(UINT message, MessageHandler handler);
  void removeMessageHandler(UINT message);


 private:
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void runOnePosted();
  void armWake(int64_t wakeNs);
  // Takes and dispatches what the queue holds; false when it met WM_QUIT, whose exit code is
  // then in `exitCode`.
  bool dispatchQueued(int& exitCode);
  // Sleeps until a message comes, the next tick is due or `deadlineNs` (-1: none) has come.
  void waitForWork(int64_t deadlineNs);

  HWND window_ = nullptr;
  std::mutex postedLock_;
  std::deque<std::function<void()>> posted_;
  bool signalled_ = false;  // a work message is in the queue (under postedLock_)
  LoopTimers timers_;
  std::map<UINT, MessageHandler> handlers_;
  std::atomic<bool> quitting_{false};
};

}  // namespace platform::windows
