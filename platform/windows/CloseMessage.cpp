#include "platform/windows/CloseMessage.h"

namespace platform::windows {

CloseMessage::CloseMessage(MessageLoop& loop, std::function<void()> onClose) : loop_(loop) {
  loop_.onMessage(WM_CLOSE, [onClose = std::move(onClose)](WPARAM, LPARAM) -> std::optional<LRESULT> {
    onClose();
    return 0;  // handled: the default handling would destroy the window
  });
}

CloseMessage::~CloseMessage() { loop_.removeMessageHandler(WM_CLOSE); }

}  // namespace platform::windows
