// The smallest Windows program with what korvel.exe needs of Windows at the least: a message loop
// and a 500 ms timer, saying "tick <ms>" on standard error at each tick. bench/footprint runs it
// beside korvel.exe under the same Wine, so that what Wine itself costs a program is measured in
// the same run. With --once it ends after the first tick (Wine started, for the runs that follow).
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const bool once = argc > 1 && std::strcmp(argv[1], "--once") == 0;
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  const DWORD start = GetTickCount();
  SetTimer(nullptr, 0, 500, nullptr);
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
