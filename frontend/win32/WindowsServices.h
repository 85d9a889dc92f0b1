#pragma once
// The platform services of one run of korvel.exe, chosen from the options: the Windows services,
// or the simulated HID bus with --simulate, each HID report traced with --trace.
#include <memory>

#include "app/Options.h"
#include "app/Services.h"
#include "platform/windows/MessageLoop.h"

namespace frontend::win32 {

class WindowsServices {
 public:
  WindowsServices(const app::Options& options, platform::windows::MessageLoop& loop, platform::Desktop& desktop);
  ~WindowsServices();
  app::Services& services();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace frontend::win32
