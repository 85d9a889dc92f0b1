#pragma once
// The UI thread's event loop on the thread's Windows message queue. A hidden top-level window of
// its own receives the posted work, the timers' WM_TIMER and the messages that Windows broadcasts
// to top-level windows only (WM_DEVICECHANGE, WM_QUERYENDSESSION): the platform's services hook
// into those through onMessage(). Modal boxes run their own message loop, so timers and posted
// work go on while one is open.
#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "platform/EventLoop.h"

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

  // Runs the message loop until quit(); returns the exit code that quit left (0).
  int run();

  // The loop's window.
  HWND window() const { return window_; }
  // A handler for one message to the loop's window: it answers the message, or gives nothing to
  // leave it to the default handling. One handler per message; a new one replaces the old.
  using MessageHandler = std::function<std::optional<LRESULT>(WPARAM, LPARAM)>;
  void onMessage(UINT message, MessageHandler handler);
  void removeMessageHandler(UINT message);

  class WinTimer;

 private:
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void runOnePosted();
  // Dispatches one message taken from the queue; false for WM_QUIT, which is put back.
  bool dispatch(MSG& msg);

  HWND window_ = nullptr;
  std::mutex postedLock_;
  std::deque<std::function<void()>> posted_;
  bool signalled_ = false;  // a work message is in the queue (under postedLock_)
  std::map<UINT_PTR, WinTimer*> timers_;
  UINT_PTR nextTimerId_ = 1;
  std::map<UINT, MessageHandler> handlers_;
  std::atomic<bool> quitting_{false};
};

}  // namespace platform::windows
