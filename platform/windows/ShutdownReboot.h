#pragma once
// The forced reboot: the shutdown privilege enabled on the process's token, then ExitWindowsEx.
// The call that reboots is a seam, so that nothing but the real program can ever reach it.
#include <functional>

#include "platform/SystemServices.h"

namespace platform::windows {

class ShutdownReboot : public Reboot {
 public:
  // ExitWindowsEx's flags and reason; true when Windows accepted.
  using ExitWindows = std::function<bool(unsigned flags, unsigned long reason)>;
  // The real ExitWindowsEx.
  static ExitWindows systemExit();

  explicit ShutdownReboot(ExitWindows exitWindows) : exitWindows_(std::move(exitWindows)) {}
  // EWX_REBOOT | EWX_FORCE; false when Windows refuses (the privilege missing, say).
  bool reboot() override;

  // Enables SE_SHUTDOWN_NAME on the process's token; false when it cannot be.
  static bool enableShutdownPrivilege();

 private:
  ExitWindows exitWindows_;
};

// The forced power-off, with the same privilege and the same seam as the reboot.
class ShutdownPowerOff : public PowerOff {
 public:
  explicit ShutdownPowerOff(ShutdownReboot::ExitWindows exitWindows) : exitWindows_(std::move(exitWindows)) {}
  // EWX_POWEROFF | EWX_FORCE; false when Windows refuses.
  bool powerOff() override;

 private:
  ShutdownReboot::ExitWindows exitWindows_;
};

}  // namespace platform::windows
