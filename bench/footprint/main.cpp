// bench/footprint: the real program as it is installed, run as a child process: the window
// program on a private X server and the headless one, both on the simulated device with --trace.
// Prints three lines:
//   startup window=180ms first_tick=200ms headless_first_tick=40ms
//   memory window=35.1MB headless=8.2MB
//   cpu window=0.050% headless=0.020% seconds=60
//   end window=15ms headless=10ms codes=0,0
// startup: from the fork to the window's first map and to the first report written (the first
// link tick); memory: peak resident set (VmHWM) at the end; cpu: CPU time of all threads over
// `--seconds` of linked idle running, as a share of one core; end: from SIGTERM, sent while the
// device is linked, until the process is gone, with both exit codes.
#include <poll.h>

#include <cstdio>
#include <thread>

#include "bench/support/Args.h"
#include "footprint/Child.h"
#include "footprint/Display.h"

namespace {

struct Watched {
  bench::Child& child;
  int64_t firstTickUs = -1;
};

// Reads both programs' output and the display's events until `done` holds or `untilUs` passes.
template <typename Done>
void pump(std::vector<Watched*> children, bench::Display* display, int64_t untilUs, Done done) {
  while (!done() && bench::steadyUs() < untilUs) {
    std::vector<pollfd> fds;
    for (Watched* w : children) fds.push_back({w->child.stderrFd(), POLLIN, 0});
    if (display) fds.push_back({display->fd(), POLLIN, 0});
    poll(fds.data(), fds.size(), 20);
    for (Watched* w : children)
      w->child.readLines([w](const std::string& line, int64_t at) {
        if (w->firstTickUs < 0 && line.rfind("trace ", 0) == 0 && line.find(" out ") != std::string::npos)
          w->firstTickUs = at;
      });
    if (display) display->windowShownUs();
  }
}

double ms(int64_t us) { return static_cast<double>(us) / 1000.0; }

}  // namespace

int main(int argc, char** argv) {
  const bench::Args args(argc, argv, {}, {"--seconds"}, "footprint [--seconds N]");
  const long seconds = args.number("--seconds", 60);
  const int64_t tenSeconds = 10'000'000;

  bench::Display display;
  bench::Child windowProgram(KORVEL_BINARY, {"--simulate", "--trace"},
                             {"DISPLAY=" + display.name(), "QT_QPA_PLATFORM=xcb"});
  Watched window{windowProgram};
  pump({&window}, &display, bench::steadyUs() + tenSeconds,
       [&] { return window.firstTickUs >= 0 && display.windowShownUs() >= 0; });

  bench::Child headlessProgram(KORVEL_BINARY, {"--headless", "--simulate", "--trace"}, {});
  Watched headless{headlessProgram};
  pump({&window, &headless}, &display, bench::steadyUs() + tenSeconds, [&] { return headless.firstTickUs >= 0; });
  if (window.firstTickUs < 0 || display.windowShownUs() < 0 || headless.firstTickUs < 0) {
    std::fprintf(stderr, "footprint: a program did not start or link within 10 s (window %s, its tick %s, headless tick %s)\n",
                 display.windowShownUs() < 0 ? "not shown" : "shown", window.firstTickUs < 0 ? "none" : "seen",
                 headless.firstTickUs < 0 ? "none" : "seen");
    return 1;
  }
  // Linked and idle: the first tick's replies have come in by now.
  pump({&window, &headless}, &display, bench::steadyUs() + 2'000'000, [] { return false; });
  const double windowCpu0 = windowProgram.cpuMs(), headlessCpu0 = headlessProgram.cpuMs();
  const int64_t from = bench::steadyUs();
  pump({&window, &headless}, &display, from + seconds * 1'000'000, [] { return false; });
  const double spanMs = ms(bench::steadyUs() - from);
  const double windowCpu = (windowProgram.cpuMs() - windowCpu0) / spanMs * 100.0;
  const double headlessCpu = (headlessProgram.cpuMs() - headlessCpu0) / spanMs * 100.0;

  std::printf("startup window=%.0fms first_tick=%.0fms headless_first_tick=%.0fms\n",
              ms(display.windowShownUs() - windowProgram.startedUs()), ms(window.firstTickUs - windowProgram.startedUs()),
              ms(headless.firstTickUs - headlessProgram.startedUs()));
  std::printf("memory window=%.1fMB headless=%.1fMB\n", windowProgram.peakRssKb() / 1024.0,
              headlessProgram.peakRssKb() / 1024.0);
  std::printf("cpu window=%.3f%% headless=%.3f%% seconds=%ld\n", windowCpu, headlessCpu, seconds);
  int windowCode = -1, headlessCode = -1;
  const double windowEnd = ms(windowProgram.terminate(windowCode));
  const double headlessEnd = ms(headlessProgram.terminate(headlessCode));
  std::printf("end window=%.0fms headless=%.0fms codes=%d,%d\n", windowEnd, headlessEnd, windowCode, headlessCode);
  return 0;
}
