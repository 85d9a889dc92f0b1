#include "frontend/headless/LoggedSessionEnd.h"

namespace frontend::headless {

void LoggedSessionEnd::start(EndHandler onEnd) {
  inner_.start([this, onEnd = std::move(onEnd)](const std::string& reason) {
    // Only the first announcement ends the program; the ones after it change nothing.
    if (!ending_) {
      ending_ = true;
      const app::TMainForm* form = mainForm_();
      const bool notice = form && form->CheckBox7.checked() && form->DeviceLinked;
      log_.notice(reason + ": end of session" +
                  (notice ? ", shutdown notice sent" : ", no shutdown notice (not asked for, or no device linked)"));
    }
    onEnd(reason);
  });
}

}  // namespace frontend::headless
