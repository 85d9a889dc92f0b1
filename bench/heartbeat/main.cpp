// bench/heartbeat: the program's core with the simulated device for a while on each of its two
// loops in turn, Qt's (the window) and the epoll loop (the program without a window), then one
// line per loop on how the Heartbeat kept its period:
//   heartbeat first=10.2ms p50=0.05ms p99=0.20ms max=0.80ms gaps=0 beats=120 loop=qt
//   heartbeat first=10.1ms p50=0.04ms p99=0.15ms max=0.60ms gaps=0 beats=120 loop=epoll
// first: link to the first ReadSettings; p50/p99/max: deviation of the interval between
// consecutive Heartbeats from 500 ms; gaps: intervals above 1000 ms. --load keeps every core busy
// during both runs; --ui-busy (the window's heavy moments: modal boxes, adapter censuses, a silent
// probe) runs on the Qt loop alone.
#include <QApplication>
#include <cstdio>
#include <optional>

#include "bench/support/Args.h"
#include "bench/support/BenchProgram.h"
#include "bench/support/CpuLoad.h"
#include "bench/support/HeavyMoments.h"
#include "bench/support/QtBench.h"

namespace {

void runOn(bench::BenchLoop kind, int seconds, bool uiBusy) {
  bench::BenchProgram program(uiBusy ? 32 : 1, seconds, kind);
  program.start();
  std::optional<bench::HeavyMoments> heavy;
  if (uiBusy) {
    program.probe(bench::kSilentHost);
    heavy.emplace(program, 5000, 10000, 2000);
  }
  auto end = program.loop().createTimer(seconds * 1000, [&program] { program.loop().quit(); });
  program.run();

  const bench::HeartbeatStats::Summary s = program.stats().summary();
  std::printf("heartbeat %s loop=%s\n", bench::HeartbeatStats::format(s).c_str(), bench::loopName(kind));
  std::fflush(stdout);
  if (uiBusy) {
    const ui::ListBox& lines = program.form().ListBox1;
    std::fprintf(stderr, "probe lines: %d, the last: %s\n", lines.count(),
                 lines.count() > 0 ? lines.items().front().c_str() : "none");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bench::Args args(argc, argv, {"--load", "--ui-busy"}, {"--seconds"},
                         "heartbeat [--seconds N] [--load] [--ui-busy]");
  const int seconds = static_cast<int>(args.number("--seconds", 60));
  const bool uiBusy = args.flag("--ui-busy");
  bench::prepareProcess(uiBusy);

  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  bench::CpuLoad load(args.flag("--load") ? bench::CpuLoad::everyCore() : 0);
  runOn(bench::BenchLoop::Qt, seconds, uiBusy);
  if (!uiBusy) runOn(bench::BenchLoop::Epoll, seconds, false);
  return 0;
}
