#include "platform/windows/FlushFileSync.h"

#include <io.h>
#include <windows.h>

namespace platform::windows {

bool FlushFileSync::syncFile(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle);
}

bool FlushFileSync::syncFolder(const std::string&) { return true; }

}  // namespace platform::windows
