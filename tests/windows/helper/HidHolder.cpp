// Opens a HID device the way the program does, as a program of its own: exits 0 when it got the
// device (and holds it for as many milliseconds as the second argument says, after setting the
// event named by the third), 1 when another program holds it, 2 when it cannot be opened at all.
#include <windows.h>
// After windows.h:
#include <shellapi.h>

#include <cwchar>

#include "platform/windows/HidDllBackend.h"
#include "platform/windows/Wide.h"

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc < 2) return 3;
  platform::windows::HidDllBackend hid;
  const platform::HidOpened opened = hid.open(platform::windows::narrow(argv[1]));
  if (opened.status == platform::HidOpened::Status::HeldElsewhere) return 1;
  if (opened.status != platform::HidOpened::Status::Opened) return 2;
  if (argc > 3)
    if (const HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3])) {
      SetEvent(ready);
      CloseHandle(ready);
    }
  if (argc > 2) Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
  return 0;
}
