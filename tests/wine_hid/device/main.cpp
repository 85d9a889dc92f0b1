// korvel.exe on a watchdog through Wine's own HID stack: this program makes the test bed (the
// watchdog and a keyboard), is the watchdog's firmware at the device end of its node, and drives
// the Wine session through the session script: start, what the program shows, an unplug and a new
// device, the end of the session. Run under umockdev's preload: the Wine server and its device
// services, started from here, inherit the test bed.
// Usage: korvel-wine-watchdog SESSION_SCRIPT window|headless
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "DeviceEnd.h"
#include "HidTestbed.h"
#include "HidrawIoctls.h"
#include "tests/hid_descriptor/ReportDescriptors.h"

namespace {
using namespace std::chrono_literals;
using winehid::Arrival;
using winehid::Clock;
using winehid::DeviceEnd;
using sim::FrameKind;

int failures = 0;
void check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
  std::fflush(stdout);
  if (!ok) ++failures;
}

std::string script;
// Runs one step of the session script; its standard output.
std::string session(const std::string& step) {
  std::string out;
  FILE* p = popen(("bash '" + script + "' " + step).c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

const char* name(FrameKind k) {
  switch (k) {
    case FrameKind::ReadSettings: return "ReadSettings";
    case FrameKind::ReadStatistics: return "ReadStatistics";
    case FrameKind::Heartbeat: return "Heartbeat";
    case FrameKind::ShutdownNotice: return "ShutdownNotice";
    default: return "other";
  }
}

// The first frames of a link: both questions, then the first Heartbeat.
void checkFirstFrames(const DeviceEnd& device, const std::string& which) {
  const bool arrived = device.waitFor(3, 60s);
  check(arrived, which + ": three frames arrive");
  if (!arrived) return;
  const auto a = device.arrivals();
  const std::string seen = std::string(name(a[0].kind)) + ", " + name(a[1].kind) + ", " + name(a[2].kind);
  check(a[0].kind == FrameKind::ReadSettings && a[1].kind == FrameKind::ReadStatistics &&
            a[2].kind == FrameKind::Heartbeat,
        which + ": the first frames are ReadSettings, ReadStatistics, Heartbeat (seen " + seen + ")");
}

// Heartbeats from the first one on for `span`, measured where they arrive.
void checkHeartbeats(const DeviceEnd& device, Clock::duration span) {
  std::this_thread::sleep_for(span);
  std::vector<Clock::time_point> beats;
  for (const Arrival& a : device.arrivals())
    if (a.kind == FrameKind::Heartbeat) beats.push_back(a.at);
  check(beats.size() >= 2, "Heartbeats arrive");
  if (beats.size() < 2) return;
  auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  long longest = 0;
  for (size_t i = 1; i < beats.size(); ++i) longest = std::max<long>(longest, ms(beats[i] - beats[i - 1]));
  const long total = ms(beats.back() - beats.front());
  const double period = double(total) / double(beats.size() - 1);
  check(total >= 19500, "Heartbeats over " + std::to_string(total) + " ms");
  check(period > 450 && period < 550, "one Heartbeat every " + std::to_string(period) + " ms on average");
  check(longest <= 1000, "no gap longer than 1 s (longest " + std::to_string(longest) + " ms)");
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: korvel-wine-watchdog SESSION_SCRIPT window|headless\n");
    return 2;
  }
  script = argv[1];
  const std::string mode = argv[2];
  sim::SimWatchdog::Config firmware;
  firmware.beep = true;
  firmware.countdownIndex = 4;
  firmware.firmwareVersion = 17;
  firmware.resets = {{2024, 3, 5, 7, 9}, {2025, 11, 28, 22, 41}};
  const size_t payload = sim::SimWatchdog::kCaps.inputReportByteLength - 1;  // no report IDs

  hidtest::HidTestbed bed;
  using namespace hidtest::descriptors;
  const auto keyboard = bed.plugUsb(0, "USB Keyboard", "Chicony USB Keyboard", BootKeyboard);
  hidtest::HidrawIoctls keyboardIoctls(bed.bed(), keyboard.node, BootKeyboard, true);
  // Wine's udev bus gives the HID device's name as the product string, where Windows gives the
  // USB product string: the bed names it as Windows would show it.
  const auto first = bed.plugUsb(1, "HID KORVEL", "HID KORVEL", Watchdog);
  hidtest::HidrawIoctls firstIoctls(bed.bed(), first.node, Watchdog, true);
  DeviceEnd keyboardEnd(bed.deviceEnd(keyboard), {}, 0);
  auto firstEnd = std::make_unique<DeviceEnd>(bed.deviceEnd(first), firmware, payload);

  std::fputs(session("start " + mode).c_str(), stdout);
  checkFirstFrames(*firstEnd, "the first device");
  checkHeartbeats(*firstEnd, 20500ms);

  // What the program shows of the device's answers.
  const std::string shown = session("shown " + mode);
  // The window: the version stands in its group box, the countdown is the list's choice.
  const bool headless = mode == "headless";
  check(contains(shown, headless ? "device firmware version: 17" : "Static: 17\nButton: Версия прибора"),
        "the settings reply's firmware version is shown");
  check(contains(shown, headless ? "device setting: countdown \"5 мин перед перезагрузкой\""
                                 : "ComboBox: 5 мин перед перезагрузкой"),
        "the settings reply's countdown is shown");
  check(contains(shown, "/5 дата /7 ч.9мин.") && contains(shown, "/28 дата /22 ч.41мин."),
        "both statistics records are shown");
  if (failures) std::fputs(shown.c_str(), stdout);

  // Unplugged: nothing more reaches the old node; a new device is linked from its first frames on.
  bed.unplug(first);
  const size_t beforeUnplug = firstEnd->arrivals().size();
  hidtest::HidrawIoctls secondIoctls(bed.bed(), "/dev/hidraw2", Watchdog, true);
  std::this_thread::sleep_for(2s);
  const size_t settled = firstEnd->arrivals().size();
  check(settled - beforeUnplug <= 1, "at most the frame on its way reaches the unplugged node (" +
                                         std::to_string(settled - beforeUnplug) + ")");
  const auto second = bed.plugUsb(2, "HID KORVEL", "HID KORVEL", Watchdog);
  DeviceEnd secondEnd(bed.deviceEnd(second), firmware, payload);
  checkFirstFrames(secondEnd, "the new device");
  check(secondEnd.waitFor(5, 10s), "the new device gets Heartbeats");
  check(firstEnd->arrivals().size() == settled, "nothing reaches the unplugged node");

  // The end of the session: the notice (the box is ticked), then the program's own end.
  std::string ended = session("end");
  while (!ended.empty() && std::isspace(static_cast<unsigned char>(ended.back()))) ended.pop_back();
  const auto last = secondEnd.arrivals();
  const bool notice = !last.empty() && last.back().kind == FrameKind::ShutdownNotice;
  check(notice, "the end of the session sends the ShutdownNotice last");
  check(contains(ended, "exit 0"), "the program ends with code 0 (" + ended + ")");
  check(keyboardEnd.bytesSeen() == 0, "nothing is written to the keyboard");
  session("stop");
  std::printf("%s\n", failures ? "FAILED" : "PASSED");
  return failures ? 1 : 0;
}
