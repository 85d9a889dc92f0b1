#include "platform/windows/EndSessionMessages.h"

namespace platform::windows {

EndSessionMessages::EndSessionMessages(MessageLoop& loop, std::function<void()> onQuery, std::function<void()> onEnd)
    : loop_(loop) {
  loop_.onMessage(WM_QUERYENDSESSION, [onQuery = std::move(onQuery)](WPARAM, LPARAM) -> std::optional<LRESULT> {
    onQuery();
    return TRUE;
  });
  loop_.onMessage(WM_ENDSESSION, [onEnd = std::move(onEnd)](WPARAM ending, LPARAM) -> std::optional<LRESULT> {
    if (ending) onEnd();
    return 0;
  });
}

EndSessionMessages::~EndSessionMessages() {
  loop_.removeMessageHandler(WM_QUERYENDSESSION);
  loop_.removeMessageHandler(WM_ENDSESSION);
}

}  // namespace platform::windows
