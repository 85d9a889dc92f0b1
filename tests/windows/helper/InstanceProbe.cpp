// Asks for the single-instance mutex named on the command line: exits 1 when another process holds
// it, 0 when this one got it (and holds it for as many milliseconds as the second argument says).
#include <windows.h>
// After windows.h:
#include <shellapi.h>

#include <cwchar>

#include "platform/windows/MutexInstance.h"

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc < 2) return 2;
  platform::windows::MutexInstance instance(argv[1]);
  if (instance.isAlreadyRunning()) return 1;
  if (argc > 2) Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
  return 0;
}
