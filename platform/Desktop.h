#pragma once
// Services that the front end provides to the core: modal boxes, the file-save dialog, the
// clipboard and the web browser. A modal box keeps the event loop running while it is open.
#include <optional>
#include <string>

namespace ui {
class Form;
}

namespace platform {

enum class BoxIcon { Information, Question, Warning, Error };
enum class BoxButtons { Ok, YesNo };
enum class BoxAnswer { Ok, Yes, No };

struct MessageBoxRequest {
  std::string text;
  std::string caption;
  BoxIcon icon = BoxIcon::Information;
  BoxButtons buttons = BoxButtons::Ok;
  BoxAnswer defaultButton = BoxAnswer::Ok;  // Enter answers this; Escape answers No (or Ok)
};

struct SaveDialogRequest {
  std::string initialName;  // "*.TXT"
  std::string filter;       // pattern, e.g. "*.TXT"
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  virtual BoxAnswer messageBox(const MessageBoxRequest& request) = 0;
  // The framework's standard error box for an error that ended a handler.
  virtual void showError(const std::string& text) = 0;
  // The chosen file name, exactly as chosen, or nothing when the user cancelled.
  virtual std::optional<std::string> saveFileDialog(const SaveDialogRequest& request) = 0;
  // Replaces the clipboard's content; false when the clipboard cannot be opened.
  virtual bool setClipboardText(const std::string& text) = 0;
  // Shows `dialog` modally: returns when the dialog is hidden; the loop runs meanwhile.
  virtual void showModal(ui::Form& dialog) = 0;
  // Opens a web address in the user's browser; the outcome is not reported.
  virtual void openUrl(const std::string& url) = 0;
};

}  // namespace platform
