#include "platform/windows/MessageLoop.h"

#include <chrono>

namespace platform::windows {
namespace {

constexpr UINT kWorkMessage = WM_APP + 1;
constexpr UINT kQuitMessage = WM_APP + 2;
constexpr wchar_t kWindowClass[] = L"KorvelMessageLoop";

}  // namespace

// A SetTimer timer of the loop's window. Windows makes WM_TIMER when the queue holds nothing else
// and never queues more than one, so ticks do not pile up after a busy spell; a tick that comes
// while the timer's own handler still runs (in a box it opened) is left out.
class MessageLoop::WinTimer : public Timer {
 public:
  WinTimer(MessageLoop& loop, UINT_PTR id, int interval, std::function<void()> onTick)
      : loop_(loop), id_(id), interval_(interval), onTick_(std::move(onTick)) {
    SetTimer(loop_.window_, id_, static_cast<UINT>(interval_), nullptr);
    loop_.timers_[id_] = this;
  }
  ~WinTimer() override {
    KillTimer(loop_.window_, id_);
    loop_.timers_.erase(id_);
    if (alive_) *alive_ = false;
  }
  void setInterval(int ms) override {
    if (ms == interval_) return;
    interval_ = ms;
    SetTimer(loop_.window_, id_, static_cast<UINT>(interval_), nullptr);  // restarts the wait
  }
  int interval() const override { return interval_; }

  void tick() {
    if (ticking_) return;
    bool alive = true;
    alive_ = &alive;
    ticking_ = true;
    onTick_();
    if (!alive) return;  // the handler destroyed its timer
    ticking_ = false;
    alive_ = nullptr;
  }

 private:
  MessageLoop& loop_;
  const UINT_PTR id_;
  int interval_;
  std::function<void()> onTick_;
  bool ticking_ = false;
  bool* alive_ = nullptr;
};

MessageLoop::MessageLoop() {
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
      runOnePosted();
      return 0;
    case kQuitMessage:
      PostQuitMessage(0);
      return 0;
    case WM_TIMER: {
      const auto it = timers_.find(wParam);
      if (it != timers_.end()) it->second->tick();
      return 0;
    }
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
  return std::make_unique<WinTimer>(*this, nextTimerId_++, intervalMs, std::move(onTick));
}

bool MessageLoop::dispatch(MSG& msg) {
  if (msg.message == WM_QUIT) {
    PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop that waits for it
    return false;
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

void MessageLoop::processPendingEvents() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    if (!dispatch(msg)) return;
}

void MessageLoop::processEventsFor(int ms) {
  const int64_t end = nowMs() + ms;
  for (;;) {
    processPendingEvents();
    const int64_t left = end - nowMs();
    if (left <= 0 || quitting_) return;
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

int64_t MessageLoop::nowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void MessageLoop::quit() {
  quitting_ = true;
  PostMessageW(window_, kQuitMessage, 0, 0);
}

int MessageLoop::run() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return msg.message == WM_QUIT ? static_cast<int>(msg.wParam) : 0;
}

void MessageLoop::onMessage(UINT message, MessageHandler handler) { handlers_[message] = std::move(handler); }

void MessageLoop::removeMessageHandler(UINT message) { handlers_.erase(message); }

}  // namespace platform::windows
