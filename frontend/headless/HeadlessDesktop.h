#pragma once
// The desktop services without a window and without a user to answer: nothing is asked, so
// nothing that needs a question happens. Questions are answered No, notes and errors are logged,
// no file is chosen, and there is no clipboard or browser.
#include "frontend/headless/Log.h"
#include "platform/Desktop.h"

namespace frontend::headless {

class HeadlessDesktop : public platform::Desktop {
 public:
  explicit HeadlessDesktop(Log& log) : log_(log) {}
  platform::BoxAnswer messageBox(const platform::MessageBoxRequest& request) override;
  void showError(const std::string& text) override;
  std::optional<std::string> saveFileDialog(const platform::SaveDialogRequest& request) override;
  bool setClipboardText(const std::string& text) override;
  void showModal(ui::Form& dialog) override;
  void openUrl(const std::string& url) override;

 private:
  Log& log_;
};

}  // namespace frontend::headless
