#pragma once
// The end of the Windows session as the loop's window hears it. WM_QUERYENDSESSION asks whether
// the session may end: the program says its goodbye to the device when the user asked for it, and
// always answers yes, for a tray program that answered no would block every shutdown and logoff.
// WM_ENDSESSION with the session really ending ends the program in order.
#include <functional>

#include "platform/windows/MessageLoop.h"

namespace platform::windows {

class EndSessionMessages {
 public:
  EndSessionMessages(MessageLoop& loop, std::function<void()> onQuery, std::function<void()> onEnd);
  ~EndSessionMessages();
  EndSessionMessages(const EndSessionMessages&) = delete;
  EndSessionMessages& operator=(const EndSessionMessages&) = delete;

 private:
  MessageLoop& loop_;
};

}  // namespace platform::windows
