// bench/footprint: the real programs as they are installed, run as child processes at the same
// time: the window program on a private X server, the program without a window on its own epoll
// loop (korvel-headless, as its units start it), and the same on Qt's loop (korvel-headless-qt,
// as it was built before), all on the simulated device with --trace.
// Prints these lines:
//   startup window=180ms first_tick=200ms headless_first_tick=5ms headless_qt_first_tick=40ms
//   memory window=35.1MB headless=4.2MB headless_qt=11.9MB peak window=35.3MB headless=4.3MB headless_qt=12.0MB
//   cpu window=0.050% headless=0.010% headless_qt=0.020% seconds=60
//   in_tray memory window=33.0MB anon=5.0MB peak=34.0MB cpu=0.040%
//   wakeups window=2.4/s in_tray=2.4/s headless=2.0/s headless_qt=2.1/s
//   end window=15ms headless=10ms codes=0,0
// startup: from the fork to the window's first map and to the first report written (the first
// link tick, which ends with the Heartbeat); memory: resident set (VmRSS) at the end, after
// `--seconds` of linked idle running, then the peak (VmHWM); cpu: CPU time of all threads over
// those seconds, as a share of one core; in_tray: the window program started hidden in a
// notification area, its memory and CPU over the same seconds; wakeups: how often the threads of
// each went to sleep and woke again, per second over those seconds; end: from SIGTERM, sent while
// the device is linked, until the process is gone, with both exit codes.
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>
#include <thread>

#include "bench/support/Args.h"
#include "footprint/Child.h"
#include "footprint/Display.h"

namespace {

struct Watched {
  bench::Child& child;
  int64_t firstTickUs = -1;
  double startCpuMs = 0;  // its CPU time at the first tick
  double cpuMs0 = 0;
  std::map<long, long> sleeps0{};  // by thread, at the start of the idle seconds
};

// Reads the programs' output and the display's events until `done` holds or `untilUs` passes.
template <typename Done>
void pump(const std::vector<Watched*>& children, bench::Display* display, int64_t untilUs, Done done) {
  while (!done() && bench::steadyUs() < untilUs) {
    std::vector<pollfd> fds;
    for (Watched* w : children) fds.push_back({w->child.stderrFd(), POLLIN, 0});
    if (display) fds.push_back({display->fd(), POLLIN, 0});
    poll(fds.data(), fds.size(), 20);
    for (Watched* w : children)
      w->child.readLines([w](const std::string& line, int64_t at) {
        // The program's first report written, or the minimal Windows program's first tick.
        const bool tick = (line.rfind("trace ", 0) == 0 && line.find(" out ") != std::string::npos) ||
                          line.rfind("tick ", 0) == 0;
        if (w->firstTickUs < 0 && tick) {
          w->firstTickUs = at;
          w->startCpuMs = w->child.cpuMs();
        }
      });
    if (display) display->windowShownUs();
  }
}

double ms(int64_t us) { return static_cast<double>(us) / 1000.0; }
double mb(long kb) { return static_cast<double>(kb) / 1024.0; }

// The Windows program under Wine beside a minimal Windows program with a timer, in the same Wine
// started before either, its desktop process running: the start to the first report written (first tick) and the CPU time
// that took, then resident and anonymous memory and CPU after `seconds` of linked idle running.
// False when the Windows build is not there or a program did not start.
bool measureUnderWine(long seconds) {
  const std::string build = KORVEL_SOURCE_DIR "/build-windows";
  const std::string wine = KORVEL_SOURCE_DIR "/scripts/wine-run.sh";
  const std::string minimal = build + "/bench/minimal-win32.exe";
  if (!std::filesystem::exists(build + "/korvel.exe") || !std::filesystem::exists(minimal)) return false;
  // Wine running first, as on a desktop where the program starts.
  if (std::system(("'" + wine + "' '" + minimal + "' --once >/dev/null 2>&1").c_str()) != 0) return false;
  // Wine's desktop process up first, as a user's desktop is when the program starts.
  bench::Child desktop(wine, {minimal, "--desktop"}, {});
  bool desktopUp = false;
  for (const int64_t until = bench::steadyUs() + 10'000'000; !desktopUp && bench::steadyUs() < until;) {
    pollfd fd{desktop.stderrFd(), POLLIN, 0};
    poll(&fd, 1, 20);
    const auto onLine = [&](const std::string& line, int64_t) { desktopUp = desktopUp || line.rfind("desktop", 0) == 0; };
    if (!desktop.readLines(onLine)) break;
  }
  if (!desktopUp) {
    std::fprintf(stderr, "footprint: under Wine, the desktop did not come up\n");
    return false;
  }
  // A folder of its own for korvel.exe: its KV.ini lives beside it.
  std::string folder = (std::filesystem::temp_directory_path() / "korvel-footprint-exe-XXXXXX").string();
  if (!mkdtemp(folder.data())) return false;
  std::filesystem::copy_file(build + "/korvel.exe", folder + "/korvel.exe");
  bool measured = false;
  {
    bench::Child minimalProgram(wine, {minimal}, {});
    Watched small{minimalProgram};
    pump({&small}, nullptr, bench::steadyUs() + 10'000'000, [&] { return small.firstTickUs >= 0; });
    bench::Child korvelProgram(wine, {folder + "/korvel.exe", "--simulate", "--trace"}, {});
    Watched korvel{korvelProgram};
    const std::vector<Watched*> both = {&small, &korvel};
    pump(both, nullptr, bench::steadyUs() + 20'000'000, [&] { return korvel.firstTickUs >= 0; });
    if (small.firstTickUs >= 0 && korvel.firstTickUs >= 0) {
      pump(both, nullptr, bench::steadyUs() + 2'000'000, [] { return false; });
      for (Watched* w : both) w->cpuMs0 = w->child.cpuMs();
      const int64_t from = bench::steadyUs();
      pump(both, nullptr, from + seconds * 1'000'000, [] { return false; });
      const double spanMs = ms(bench::steadyUs() - from);
      auto cpu = [spanMs](const Watched& w) { return (w.child.cpuMs() - w.cpuMs0) / spanMs * 100.0; };
      auto firstTick = [](const Watched& w) { return ms(w.firstTickUs - w.child.startedUs()); };
      std::printf("wine startup korvel_first_tick=%.0fms minimal_first_tick=%.0fms start_cpu korvel=%.0fms minimal=%.0fms\n",
                  firstTick(korvel), firstTick(small), korvel.startCpuMs, small.startCpuMs);
      std::printf("wine memory korvel=%.1fMB anon=%.1fMB minimal=%.1fMB anon=%.1fMB anon_more=%.1fMB\n",
                  mb(korvelProgram.rssKb()), mb(korvelProgram.anonKb()), mb(minimalProgram.rssKb()),
                  mb(minimalProgram.anonKb()), mb(korvelProgram.anonKb() - minimalProgram.anonKb()));
      std::printf("wine cpu korvel=%.3f%% minimal=%.3f%% seconds=%ld\n", cpu(korvel), cpu(small), seconds);
      measured = true;
    } else {
      std::fprintf(stderr, "footprint: under Wine, %s did not tick within its time\n",
                   small.firstTickUs < 0 ? "the minimal program" : "korvel.exe");
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return measured;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::Args args(argc, argv, {"--no-wine", "--wine-only"}, {"--seconds"},
                         "footprint [--seconds N] [--no-wine | --wine-only]");
  const long seconds = args.number("--seconds", 60);
  const int64_t tenSeconds = 10'000'000;
  if (args.flag("--wine-only")) return measureUnderWine(seconds) ? 0 : 1;

  bench::Display display;
  bench::Child windowProgram(KORVEL_BINARY, {"--simulate", "--trace"},
                             {"DISPLAY=" + display.name(), "QT_QPA_PLATFORM=xcb"});
  Watched window{windowProgram};
  pump({&window}, &display, bench::steadyUs() + tenSeconds,
       [&] { return window.firstTickUs >= 0 && display.windowShownUs() >= 0; });

  // One after the other, so that neither start-up waits for the other's.
  bench::Child headlessProgram(KORVEL_HEADLESS_BINARY, {"--simulate", "--trace"}, {});
  Watched headless{headlessProgram};
  pump({&window, &headless}, &display, bench::steadyUs() + tenSeconds, [&] { return headless.firstTickUs >= 0; });
  bench::Child headlessQtProgram(KORVEL_HEADLESS_QT_BINARY, {"--simulate", "--trace"}, {});
  Watched headlessQt{headlessQtProgram};
  pump({&window, &headless, &headlessQt}, &display, bench::steadyUs() + tenSeconds,
       [&] { return headlessQt.firstTickUs >= 0; });
  // The window program as it mostly runs: started hidden in the notification area ("Прятать  ( KV )
  // при запуске  Windows" ticked), on a server of its own with trayer.
  bench::Display trayDisplay(true);
  bench::Child trayProgram(KORVEL_BINARY, {"--simulate", "--trace"},
                           {"DISPLAY=" + trayDisplay.name(), "QT_QPA_PLATFORM=xcb"}, "[KV_hide]\nCheckboxVal=1\n");
  Watched inTray{trayProgram};
  const std::vector<Watched*> all = {&window, &headless, &headlessQt, &inTray};
  pump(all, &display, bench::steadyUs() + tenSeconds, [&] { return inTray.firstTickUs >= 0; });
  if (window.firstTickUs < 0 || display.windowShownUs() < 0 || headless.firstTickUs < 0 || headlessQt.firstTickUs < 0 ||
      inTray.firstTickUs < 0) {
    std::fprintf(stderr,
                 "footprint: a program did not start or link within 10 s (window %s, its tick %s, headless tick %s, "
                 "headless on Qt tick %s, hidden window's tick %s)\n",
                 display.windowShownUs() < 0 ? "not shown" : "shown", window.firstTickUs < 0 ? "none" : "seen",
                 headless.firstTickUs < 0 ? "none" : "seen", headlessQt.firstTickUs < 0 ? "none" : "seen",
                 inTray.firstTickUs < 0 ? "none" : "seen");
    return 1;
  }
  // Linked and idle: the first tick's replies have come in by now.
  pump(all, &display, bench::steadyUs() + 2'000'000, [] { return false; });
  for (Watched* w : all) {
    w->cpuMs0 = w->child.cpuMs();
    w->sleeps0 = w->child.sleepsByThread();
  }
  const int64_t from = bench::steadyUs();
  pump(all, &display, from + seconds * 1'000'000, [] { return false; });
  const double spanMs = ms(bench::steadyUs() - from);
  auto cpu = [spanMs](const Watched& w) { return (w.child.cpuMs() - w.cpuMs0) / spanMs * 100.0; };
  // A thread that ended meanwhile is not counted; one that started, from its start.
  auto wakeups = [spanMs](const Watched& w) {
    long count = 0;
    for (const auto& [thread, sleeps] : w.child.sleepsByThread()) {
      const auto before = w.sleeps0.find(thread);
      count += sleeps - (before == w.sleeps0.end() ? 0 : before->second);
    }
    return static_cast<double>(count) / spanMs * 1000.0;
  };
  auto firstTick = [](const Watched& w) { return ms(w.firstTickUs - w.child.startedUs()); };

  std::printf("startup window=%.0fms first_tick=%.0fms headless_first_tick=%.1fms headless_qt_first_tick=%.1fms\n",
              ms(display.windowShownUs() - windowProgram.startedUs()), firstTick(window), firstTick(headless),
              firstTick(headlessQt));
  std::printf("memory window=%.1fMB headless=%.1fMB headless_qt=%.1fMB peak window=%.1fMB headless=%.1fMB headless_qt=%.1fMB\n",
              mb(windowProgram.rssKb()), mb(headlessProgram.rssKb()), mb(headlessQtProgram.rssKb()),
              mb(windowProgram.peakRssKb()), mb(headlessProgram.peakRssKb()), mb(headlessQtProgram.peakRssKb()));
  std::printf("cpu window=%.3f%% headless=%.3f%% headless_qt=%.3f%% seconds=%ld\n", cpu(window), cpu(headless),
              cpu(headlessQt), seconds);
  std::printf("in_tray memory window=%.1fMB anon=%.1fMB peak=%.1fMB cpu=%.3f%%\n", mb(trayProgram.rssKb()),
              mb(trayProgram.anonKb()), mb(trayProgram.peakRssKb()), cpu(inTray));
  std::printf("wakeups window=%.2f/s in_tray=%.2f/s headless=%.2f/s headless_qt=%.2f/s\n", wakeups(window),
              wakeups(inTray), wakeups(headless), wakeups(headlessQt));
  int windowCode = -1, headlessCode = -1;
  const double windowEnd = ms(windowProgram.terminate(windowCode));
  const double headlessEnd = ms(headlessProgram.terminate(headlessCode));
  std::printf("end window=%.0fms headless=%.0fms codes=%d,%d\n", windowEnd, headlessEnd, windowCode, headlessCode);
  if (!args.flag("--no-wine") && !measureUnderWine(seconds))
    std::printf("wine (not measured: build-windows/korvel.exe and bench/minimal-win32.exe of cmake --build --preset windows)\n");
  return 0;
}
