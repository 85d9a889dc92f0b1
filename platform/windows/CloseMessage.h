#pragma once
// A close message to the loop's window: another program asks this one to end. taskkill without
// /f, installers and updaters post WM_CLOSE to every top-level window of the process, hidden or
// not. The loop's window owns every timer and hears the device and session messages, so it is
// never destroyed by it: the program ends in order instead, as when its main window is closed.
#include <functional>

#include "platform/windows/MessageLoop.h"

namespace platform::windows {

class CloseMessage {
 public:
  CloseMessage(MessageLoop& loop, std::function<void()> onClose);
  ~CloseMessage();
  CloseMessage(const CloseMessage&) = delete;
  CloseMessage& operator=(const CloseMessage&) = delete;

 private:
  MessageLoop& loop_;
};

}  // namespace platform::windows
