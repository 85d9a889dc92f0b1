// The Windows window's rows of bench/statistics, run under Wine by it: korvel.exe's own window on
// its own message loop and the simulated watchdog with the stored resets asked for: one cell of
// the table.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>

#include "app/Program.h"
#include "bench/statistics/Fill.h"
#include "bench/support/Args.h"
#include "frontend/win32/MainWindow.h"
#include "frontend/win32/Win32Desktop.h"
#include "frontend/win32/WindowsServices.h"
#include "platform/windows/MessageLoop.h"

namespace {

bench::FillResult fillOnWin32(int lines, bool shown, int limitSeconds) {
  platform::windows::MessageLoop loop;
  frontend::win32::Win32Desktop desktop;
  app::Options options;
  options.simulate = true;
  options.simulatedResets = lines;
  frontend::win32::WindowsServices services(options, loop, desktop);
  bench::StatisticsFill fill(loop, lines, limitSeconds);
  services.services().observer = &fill;
  app::Program program(services.services());
  if (!program.start()) {
    std::fprintf(stderr, "statistics-win32: the program did not start (another one holds its lock)\n");
    return {};
  }
  frontend::win32::MainWindow window(*program.MainForm(), desktop);
  fill.attach(*program.MainForm(), shown);
  loop.run();
  return fill.result();
}

}  // namespace

int main(int argc, char** argv) {
  // One cell a process: the program's single-instance lock lasts as long as the process.
  const bench::Args args(argc, argv, {"--hidden"}, {"--lines", "--limit"},
                         "statistics-win32 --lines N [--hidden] [--limit SECONDS]");
  const int lines = static_cast<int>(args.number("--lines", 10));
  const int limit = static_cast<int>(args.number("--limit", 120));
  const bool shown = !args.flag("--hidden");
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_TREEVIEW_CLASSES |
                                                                        ICC_TAB_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  const bench::FillResult r = fillOnWin32(lines, shown, limit);
  std::printf("%s\n", bench::fillTableRow("win32", shown, r).c_str());
  std::fprintf(stderr, "statistics-win32: the worst interval ended %.0f ms after the click, %d lines in\n", r.worstAtMs,
               r.worstAtLine);
  return 0;
}
