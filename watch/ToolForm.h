#pragma once
// The countdown window TTool: opened by the adapter watch, it counts down to a forced reboot.
#include <memory>

#include "app/ProgramObserver.h"
#include "platform/EventLoop.h"
#include "platform/Lifetime.h"
#include "platform/SystemServices.h"
#include "ui/Control.h"
#include "ui/Form.h"
#include "ui/ListBox.h"

namespace watch {

class TTool {
 public:
  // `rebootChoice` is the main window's ComboBox3, read at every tick.
  TTool(platform::EventLoop& loop, platform::Reboot& reboot, const ui::ComboBox& rebootChoice);

  ui::Form form{"Tool", "Замечено  отключение видеоадаптеров"};
  ui::Label StaticText1{"StaticText1"};
  ui::ProgressBar ProgressBar1{"ProgressBar1"};
  ui::Button BitBtn1{"BitBtn1", "Cancel"};
  std::unique_ptr<platform::Timer> Timer1;  // made at the first showing
  // Told of each reboot request and its answer; may stay null.
  app::ProgramObserver* observer = nullptr;

  void FormShow();
  void Timer1Timer();
  void BitBtn1Click();
  // A device-nodes-changed notice reached the window.
  void WMDeviceChange();
  // The forced reboot request; true when the system accepted it at once. The answer may come
  // later (logind's does): then it arrives through rebootAccepted().
  bool RebootWindows();
  // Whether the machine is going down by a forced reboot, without an orderly end: the system
  // accepted one, or a request still waits for its answer (the system's shutdown announcement
  // may come before it).
  bool rebootAccepted() const { return rebootAccepted_ || rebootsUnanswered_ > 0; }

 private:
  platform::EventLoop& loop_;
  platform::Reboot& reboot_;
  bool rebootAccepted_ = false;
  int rebootsUnanswered_ = 0;
  // Answers that come after the window has gone find it expired.
  platform::Lifetime lifetime_;
  const ui::ComboBox& rebootChoice_;
};

}  // namespace watch
