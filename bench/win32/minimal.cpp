// The smallest Windows program with what korvel.exe needs of Windows at the least: a message loop
// and a 500 ms timer, saying "tick <ms>" on standard error at each tick. bench/footprint runs it
// beside korvel.exe under the same Wine, so that what Wine itself costs a program is measured in
// the same run. With --once it ends after the first tick (Wine started, for the runs that follow).
// With --desktop it holds one hidden window and says "desktop" once it has it: Wine's desktop
// process (the session's shell, with the notification area) starts with a program's first window
// and ends some time after the last one goes, where on a user's desktop it always runs.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const bool once = argc > 1 && std::strcmp(argv[1], "--once") == 0;
  const bool desktop = argc > 1 && std::strcmp(argv[1], "--desktop") == 0;
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  if (desktop) {
    if (!CreateWindowExW(0, L"STATIC", L"desktop", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr))
      return 1;
    std::fprintf(stderr, "desktop\n");
  }
  const DWORD start = GetTickCount();
  if (!desktop) SetTimer(nullptr, 0, 500, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER) {
      std::fprintf(stderr, "tick %lu\n", GetTickCount() - start);
      if (once) return 0;
    }
    DispatchMessageW(&msg);
  }
  return 0;
}
