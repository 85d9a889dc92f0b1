#include "frontend/headless/HeadlessDesktop.h"

#include "ui/Form.h"

namespace frontend::headless {

platform::BoxAnswer HeadlessDesktop::messageBox(const platform::MessageBoxRequest& request) {
  if (request.buttons == platform::BoxButtons::YesNo) {
    log_.notice("question not asked, answered No: " + request.caption + ": \"" + request.text + "\"");
    return platform::BoxAnswer::No;
  }
  const bool warning = request.icon == platform::BoxIcon::Warning || request.icon == platform::BoxIcon::Error;
  log_.write(warning ? LogLevel::Warning : LogLevel::Notice, "message: " + request.caption + ": \"" + request.text + "\"");
  return platform::BoxAnswer::Ok;
}

void HeadlessDesktop::showError(const std::string& text) { log_.error("error: " + text); }

std::optional<std::string> HeadlessDesktop::saveFileDialog(const platform::SaveDialogRequest&) {
  log_.notice("no file dialog without a window: nothing saved");
  return std::nullopt;
}

bool HeadlessDesktop::setClipboardText(const std::string&) { return false; }

void HeadlessDesktop::showModal(ui::Form& dialog) {
  // Nobody could close it: the dialog counts as closed at once.
  log_.notice("window not shown without a display: \"" + dialog.caption() + "\"");
}

void HeadlessDesktop::openUrl(const std::string&) {}

}  // namespace frontend::headless
