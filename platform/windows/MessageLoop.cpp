#include "platform/windows/MessageLoop.h"

#include <algorithm>
#include <chrono>

namespace platform::windows {
namespace {

constexpr UINT kWorkMessage = WM_APP + 1;
constexpr UINT kQuitMessage = WM_APP + 2;
constexpr UINT_PTR kWakeTimer = 1;
constexpr wchar_t kWindowClass[] = L"KorvelMessageLoop";
constexpr int64_t kNsPerMs = 1'000'000;

int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

MessageLoop::MessageLoop() : timers_(&steadyNs, [this](int64_t wakeNs) { armWake(wakeNs); }) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &MessageLoop::windowProc;
  wc.hInstance = instance;
  wc.lpszClassName = kWindowClass;
  RegisterClassExW(&wc);  // fails harmlessly when a loop before this one registered it
  // Top-level and never shown: a message-only window would miss the broadcasts.
  window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"Korvel", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                            instance, nullptr);
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

MessageLoop::~MessageLoop() {
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
}

LRESULT CALLBACK MessageLoop::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* loop = reinterpret_cast<MessageLoop*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!loop) return DefWindowProcW(hwnd, message, wParam, lParam);
  return loop->handle(message, wParam, lParam);
}

LRESULT MessageLoop::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kWorkMessage:
      // A tick that has fallen due goes first, whichever loop (a box's too) takes the messages.
      timers_.runDue();
      runOnePosted();
      return 0;
    case kQuitMessage:
      PostQuitMessage(0);
      return 0;
    case WM_TIMER:
      if (wParam != kWakeTimer) break;
      timers_.woke();  // SetTimer would come again at the same interval: armed anew for the next
      timers_.runDue();
      return 0;
    default:
      break;
  }
  const auto it = handlers_.find(message);
  if (it != handlers_.end()) {
    // A copy: the handler may replace or remove itself.
    const MessageHandler handler = it->second;
    if (const std::optional<LRESULT> answer = handler(wParam, lParam)) return *answer;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

void MessageLoop::post(std::function<void()> work) {
  std::lock_guard guard(postedLock_);
  posted_.push_back(std::move(work));
  if (!signalled_) signalled_ = PostMessageW(window_, kWorkMessage, 0, 0) != 0;
}

void MessageLoop::runOnePosted() {
  std::function<void()> work;
  {
    std::lock_guard guard(postedLock_);
    if (posted_.empty()) {
      signalled_ = false;
      return;
    }
    work = std::move(posted_.front());
    posted_.pop_front();
    // One message per piece of work: what is still queued gets its own, so that a nested loop
    // (a box opened by this work) goes on running it, in order.
    signalled_ = !posted_.empty() && PostMessageW(window_, kWorkMessage, 0, 0) != 0;
  }
  work();
}

std::unique_ptr<Timer> MessageLoop::createTimer(int intervalMs, std::function<void()> onTick) {
  return timers_.create(intervalMs, std::move(onTick));
}

void MessageLoop::armWake(int64_t wakeNs) {
  if (wakeNs < 0) {
    KillTimer(window_, kWakeTimer);
    return;
  }
  // Windows makes it at least USER_TIMER_MINIMUM; the loop's own waits are not bound to that.
  const int64_t ms = std::clamp<int64_t>(timers_.msUntil(wakeNs), 1, USER_TIMER_MAXIMUM);
  SetTimer(window_, kWakeTimer, static_cast<UINT>(ms), nullptr);
}

bool MessageLoop::dispatchQueued(int& exitCode) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      exitCode = static_cast<int>(msg.wParam);
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

void MessageLoop::waitForWork(int64_t deadlineNs) {
  const int64_t wake = timers_.wakeNs();
  int64_t until = deadlineNs;
  if (wake >= 0 && (until < 0 || wake < until)) until = wake;
  const DWORD timeout =
      until < 0 ? INFINITE : static_cast<DWORD>(std::min<int64_t>(timers_.msUntil(until), INFINITE - 1));
  if (timeout == 0) return;
  MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void MessageLoop::processPendingEvents() {
  timers_.runDue();
  int exitCode = 0;
  if (!dispatchQueued(exitCode)) PostQuitMessage(exitCode);  // for the loop that waits for it
}

void MessageLoop::processEventsFor(int ms) {
  const int64_t end = steadyNs() + std::max(0, ms) * kNsPerMs;
  for (;;) {
    processPendingEvents();
    if (steadyNs() >= end || quitting_) return;
    waitForWork(end);
  }
}

int64_t MessageLoop::nowMs() const { return steadyNs() / kNsPerMs; }

void MessageLoop::quit() {
  quitting_ = true;
  PostMessageW(window_, kQuitMessage, 0, 0);
}

int MessageLoop::run() {
  for (int exitCode = 0;;) {
    timers_.runDue();
    if (!dispatchQueued(exitCode)) return exitCode;
    waitForWork(-1);
  }
}

void MessageLoop::onMessage(UINT message, MessageHandler handler) { handlers_[message] = std::move(handler); }

void MessageLoop::removeMessageHandler(UINT message) { handlers_.erase(message); }

}  // namespace platform::windows
