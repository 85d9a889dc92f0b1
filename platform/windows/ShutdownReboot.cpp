#include "platform/windows/ShutdownReboot.h"

#include <windows.h>

namespace platform::windows {

ShutdownReboot::ExitWindows ShutdownReboot::systemExit() {
  return [](unsigned flags, unsigned long reason) { return ExitWindowsEx(flags, reason) != 0; };
}

bool ShutdownReboot::enableShutdownPrivilege() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  bool ok = LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid);
  // AdjustTokenPrivileges succeeds also when it could not grant the privilege: ask again.
  ok = ok && AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
       GetLastError() == ERROR_SUCCESS;
  CloseHandle(token);
  return ok;
}

bool ShutdownReboot::reboot() {
  enableShutdownPrivilege();  // a refusal shows in ExitWindowsEx's answer
  // A hardware reason: a video adapter was lost.
  return exitWindows_(EWX_REBOOT | EWX_FORCE, SHTDN_REASON_MAJOR_HARDWARE | SHTDN_REASON_MINOR_OTHER);
}

bool ShutdownPowerOff::powerOff() {
  ShutdownReboot::enableShutdownPrivilege();
  // A hardware reason: an adapter overheated.
  return exitWindows_(EWX_POWEROFF | EWX_FORCE, SHTDN_REASON_MAJOR_HARDWARE | SHTDN_REASON_MINOR_ENVIRONMENT);
}

}  // namespace platform::windows
