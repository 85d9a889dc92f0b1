#include "platform/windows/MutexInstance.h"

#include <windows.h>

namespace platform::windows {

bool MutexInstance::isAlreadyRunning() {
  // Not owned; the handle of the first instance is never closed, and neither is a second one's,
  // which ends soon anyway. A mutex that cannot be made lets the program run without it.
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, name_);
  return mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace platform::windows
