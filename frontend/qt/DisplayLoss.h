#pragma once
// When the connection to the display breaks (the X server or the Wayland compositor goes away,
// as at the end of a session), Qt says so in a warning and ends the process at once with exit
// code 1; nothing of the program runs after it. That warning is the program's last word: this
// turns it into an orderly end.
#include <functional>

namespace frontend::qt {

class DisplayLoss {
 public:
  // While this lives, the warning of a broken display connection runs `orderlyEnd` on the thread
  // that gives it (the UI thread), once, and the process then ends with code 0. Other messages go
  // on to the handler that was there before. One at a time.
  explicit DisplayLoss(std::function<void()> orderlyEnd);
  ~DisplayLoss();
  DisplayLoss(const DisplayLoss&) = delete;
  DisplayLoss& operator=(const DisplayLoss&) = delete;
};

}  // namespace frontend::qt
