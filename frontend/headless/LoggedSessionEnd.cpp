#include "frontend/headless/LoggedSessionEnd.h"

namespace frontend::headless {

void LoggedSessionEnd::start(EndHandler onEnd) {
  inner_.start([this, onEnd = std::move(onEnd)](const platform::EndNotice& notice) {
    // Only the first announcement ends the program; the ones after it change nothing.
    if (!ending_) {
      ending_ = true;
      const app::TMainForm* form = mainForm_();
      const bool linked = form && form->DeviceLinked;
      const std::string why = notice.why.empty() ? "" : " (" + notice.why + ")";
      if (notice.kind == platform::EndKind::ServiceStopped) {
        log_.notice(notice.reason + ": the service is stopped" + why + ": closed as by \"Закрыть программу\"" +
                    (linked ? ", the device's watchdog disabled" : ", no device linked"));
      } else {
        const bool shutdownNotice = linked && form->CheckBox7.checked();
        log_.notice(notice.reason + ": end of session" + why +
                    (shutdownNotice ? ", shutdown notice sent"
                                    : ", no shutdown notice (not asked for, or no device linked)"));
      }
    }
    onEnd(notice);
  });
}

}  // namespace frontend::headless
