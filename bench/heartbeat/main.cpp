// bench/heartbeat: the program's core on the Qt event loop with the simulated device for a while,
// then one line on how the Heartbeat kept its period:
//   heartbeat first=10.2ms p50=0.05ms p99=0.20ms max=0.80ms gaps=0 beats=120
// first: link to the first ReadSettings; p50/p99/max: deviation of the interval between
// consecutive Heartbeats from 500 ms; gaps: intervals above 1000 ms.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <optional>

#include "bench/support/Args.h"
#include "bench/support/BenchProgram.h"
#include "bench/support/CpuLoad.h"
#include "bench/support/HeavyMoments.h"
#include "bench/support/QtBench.h"

int main(int argc, char** argv) {
  const bench::Args args(argc, argv, {"--load", "--ui-busy"}, {"--seconds"},
                         "heartbeat [--seconds N] [--load] [--ui-busy]");
  const int seconds = static_cast<int>(args.number("--seconds", 60));
  const bool uiBusy = args.flag("--ui-busy");
  bench::prepareProcess(uiBusy);

  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  bench::BenchProgram program(uiBusy ? 32 : 1, seconds);
  bench::CpuLoad load(args.flag("--load") ? bench::CpuLoad::everyCore() : 0);
  program.start();
  std::optional<bench::HeavyMoments> heavy;
  if (uiBusy) {
    program.probe(bench::kSilentHost);
    heavy.emplace(program, 5000, 10000, 2000);
  }
  QTimer::singleShot(seconds * 1000, [&program] { program.loop().quit(); });
  QApplication::exec();

  const bench::HeartbeatStats::Summary s = program.stats().summary();
  std::printf("heartbeat %s\n", bench::HeartbeatStats::format(s).c_str());
  if (uiBusy) {
    const ui::ListBox& lines = program.form().ListBox1;
    std::fprintf(stderr, "probe lines: %d, the last: %s\n", lines.count(),
                 lines.count() > 0 ? lines.items().front().c_str() : "none");
  }
  return 0;
}
