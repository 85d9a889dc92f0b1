// bench/soak: the program's core on the simulated device for a long while (default 60 minutes),
// the watchdog replugged every 5 s, a keyboard coming and going every 3 s, the probe waiting on a
// loopback address that never answers, and every core kept busy (--no-load leaves that out).
// Prints one line:
//   soak minutes=60 replugs=720 relinked=720 relink_max=12.0ms gaps=0 p99=1.20ms max=3.10ms
//        rss_first_minute=20.1MB rss_after=20.1MB growth=0kB resets=0
// relinked: replugs after which the program linked the device again and asked its settings;
// relink_max: the slowest of those, from the replug to that ReadSettings; gaps: intervals above
// 1000 ms between Heartbeats of one link; rss: the peak resident memory of the first minute and
// of the rest; resets: resets that the simulated device recorded (a missed heartbeat period).
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/support/Args.h"
#include "bench/support/BenchProgram.h"
#include "bench/support/CpuLoad.h"
#include "bench/support/HeavyMoments.h"
#include "bench/support/QtBench.h"

namespace {

long residentKb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::Args args(argc, argv, {"--no-load"}, {"--minutes"}, "soak [--minutes N] [--no-load]");
  const int minutes = static_cast<int>(args.number("--minutes", 60));
  bench::prepareProcess(true);

  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  bench::BenchProgram program(2, minutes * 60);
  bench::CpuLoad load(args.flag("--no-load") ? 0 : bench::CpuLoad::everyCore());
  int resets = 0;
  program.bus().watchdog().setOnReset([&resets](const sim::StoredReset&) { ++resets; });  // the sim's thread
  program.start();
  program.probe(bench::kSilentHost);
  bench::HeavyMoments keyboard(program, 3000, 0, 0);

  // Each replug must be followed by a link and its ReadSettings before the next one.
  int replugs = 0, relinked = 0;
  double relinkMaxMs = 0;
  int64_t replugAt = -1;
  auto checkRelink = [&] {
    if (replugAt < 0) return;
    const int64_t served = program.stats().firstServedSince(replugAt);
    if (served < 0) return;
    ++relinked;
    relinkMaxMs = std::max(relinkMaxMs, static_cast<double>(served - replugAt) / 1000.0);
  };
  QTimer replug;
  QObject::connect(&replug, &QTimer::timeout, [&] {
    checkRelink();
    replugAt = bench::HeartbeatStats::nowUs();
    program.bus().replug(program.watchdogPath());
    ++replugs;
  });
  replug.start(5000);

  long firstMinuteKb = 0, afterKb = 0;
  int samples = 0;
  QTimer memory;
  QObject::connect(&memory, &QTimer::timeout, [&] {
    long& peak = ++samples <= 60 ? firstMinuteKb : afterKb;
    peak = std::max(peak, residentKb());
  });
  memory.start(1000);

  QTimer::singleShot(minutes * 60 * 1000 - 1000, [&] {
    replug.stop();  // the last replug has had its second to link
    checkRelink();
  });
  QTimer::singleShot(minutes * 60 * 1000, [&program] { program.loop().quit(); });
  program.run();

  const bench::HeartbeatStats::Summary s = program.stats().summary();
  std::printf(
      "soak minutes=%d replugs=%d relinked=%d relink_max=%.1fms gaps=%d p99=%.2fms max=%.2fms "
      "rss_first_minute=%.1fMB rss_after=%.1fMB growth=%ldkB resets=%d\n",
      minutes, replugs, relinked, relinkMaxMs, s.gaps, s.p99Ms, s.maxMs, firstMinuteKb / 1024.0, afterKb / 1024.0,
      afterKb > 0 ? std::max(0L, afterKb - firstMinuteKb) : 0L, resets);
  return 0;
}
