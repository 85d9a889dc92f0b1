// bench/statistics: the statistics list refilled on each window, the way its user meets it: the
// program on the simulated watchdog holding 10, 1,000 and 10,000 stored resets, "Статистика
// сбросов" clicked with the main window shown and with it hidden, each record handled on its own
// turn of the loop. One table, the Qt window's rows (offscreen, in this process) and then the
// Windows window's (build-windows/bench/statistics-win32.exe under Wine, when it is built):
//   window page   lines  refill_ms  per_line_us  heartbeat_worst_ms  beats
//   qt     shown     10        1.2        130.0                 0.4      3
// A list whose lines cost the same at any length keeps per_line_us alike down the rows.
#include <QApplication>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/statistics/Fill.h"
#include "bench/support/Args.h"
#include "bench/support/BenchProgram.h"
#include "bench/support/QtBench.h"
#include "frontend/qt/MainWindow.h"

namespace {

bench::FillResult fillOnQt(int lines, bool shown, int limitSeconds) {
  bench::BenchProgram program(1, limitSeconds, bench::BenchLoop::Qt, lines);
  bench::StatisticsFill fill(program.loop(), lines, limitSeconds);
  program.observe(fill);
  program.start();
  frontend::qt::MainWindow window(program.form(), *program.qtDesktop());
  fill.attach(program.form(), shown);
  program.run();
  return fill.result();
}

// One row of the Windows window, from its own bench under Wine (a process a cell: the program's
// single-instance lock lasts as long as its process); false when it is not built or did not run.
bool rowOfWin32(int lines, bool shown, int limitSeconds) {
  const std::string program = KORVEL_SOURCE_DIR "/build-windows/bench/statistics-win32.exe";
  if (std::FILE* built = std::fopen(program.c_str(), "rb"))
    std::fclose(built);
  else
    return false;
  const std::string command = "'" KORVEL_SOURCE_DIR "/scripts/wine-run.sh' '" + program + "' --lines " +
                              std::to_string(lines) + (shown ? "" : " --hidden") + " --limit " +
                              std::to_string(limitSeconds);
  std::FILE* row = popen(command.c_str(), "r");
  if (!row) return false;
  std::array<char, 512> line{};
  bool printed = false;
  while (std::fgets(line.data(), line.size(), row)) {
    std::fputs(line.data(), stdout);
    std::fflush(stdout);
    printed = true;
  }
  return pclose(row) == 0 && printed;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::Args args(argc, argv, {"--qt", "--win32"}, {"--lines", "--limit"},
                         "statistics [--lines N] [--limit SECONDS] [--qt | --win32]");
  std::vector<int> sizes = {10, 1000, 10000};
  if (args.number("--lines", 0) > 0) sizes = {static_cast<int>(args.number("--lines", 0))};
  const int limit = static_cast<int>(args.number("--limit", 120));
  const bool qt = args.flag("--qt") || !args.flag("--win32");
  const bool win32 = args.flag("--win32") || !args.flag("--qt");
  bench::prepareProcess(false);
  QApplication app(argc, argv);
  std::printf("%s\n", bench::fillTableHeader().c_str());
  std::fflush(stdout);
  if (qt)
    for (const bool shown : {true, false})
      for (const int n : sizes) {
        std::printf("%s\n", bench::fillTableRow("qt", shown, fillOnQt(n, shown, limit)).c_str());
        std::fflush(stdout);
      }
  if (win32)
    for (const bool shown : {true, false})
      for (const int n : sizes)
        if (!rowOfWin32(n, shown, limit)) {
          std::printf("win32  (build-windows/bench/statistics-win32.exe did not run: cmake --build --preset windows)\n");
          return 1;
        }
  return 0;
}
