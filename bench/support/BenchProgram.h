#pragma once
// The program's core as the front ends build it (app::Program on the Qt event loop with the
// window's modal boxes from QtDesktop, or on the epoll loop of the program without a window with
// its desktop, the real ICMP echo client and clock), on the bus that --simulate
// uses, with every write to the watchdog timed. The services that reach outside are doubles: the
// video adapters are a fixed list, the reboot is always refused, autostart and the settings
// folder are the bench's own, and the single-instance lock never stops it. The Qt loop needs a
// QApplication.
#include <memory>
#include <optional>
#include <string>

#include "app/Program.h"
#include "bench/support/HeartbeatStats.h"
#include "bench/support/TimedHidBackend.h"
#include "frontend/headless/Log.h"
#include "platform/Desktop.h"
#include "platform/EventLoop.h"
#include "platform/fake/FakeServices.h"
#include "platform/linux/IcmpEchoClient.h"
#include "platform/linux/LinuxSystem.h"
#include "platform/linux/PosixFileSync.h"
#include "sim/DemoBus.h"

namespace frontend::qt {
class QtDesktop;
}

namespace bench {

enum class BenchLoop { Qt, Epoll };
const char* loopName(BenchLoop loop);

class BenchProgram {
 public:
  // `adapters` display adapters in the census; room for the records of `seconds` of running;
  // the watchdog holds `storedResets` resets (the demo's three when not given).
  BenchProgram(int adapters, int seconds, BenchLoop loop = BenchLoop::Qt,
               std::optional<int> storedResets = std::nullopt);
  ~BenchProgram();

  // Tells `o` what the program reports to an observer; before start().
  void observe(app::ProgramObserver& o) { services_.observer = &o; }
  // Creates the windows; the first discovery pass runs once the loop runs.
  void start();
  app::TMainForm& form() { return *program_->MainForm(); }
  app::Program& program() { return *program_; }
  sim::DemoBus& bus() { return bus_; }
  const std::string& watchdogPath() const { return watchdogPath_; }
  // The settings folder, a fresh temporary one: KV.ini is put there before start().
  const std::string& settingsDir() const { return process_.dir; }
  HeartbeatStats& stats() { return stats_; }
  platform::EventLoop& loop() { return *loop_; }
  // The Qt loop's desktop, for a window of the program's own; null on the epoll loop.
  frontend::qt::QtDesktop* qtDesktop() { return qtDesktop_; }
  // Runs the loop until loop().quit().
  void run();
  int rebootRequests() const { return reboot_.requests; }
  // Probes `host` every probe tick, as --ping does.
  void probe(const std::string& host);

 private:
  std::unique_ptr<platform::Desktop> makeDesktop(BenchLoop kind);

  HeartbeatStats stats_;
  BenchLoop kind_;
  frontend::headless::StreamLog log_;  // the epoll loop's desktop logs what it would ask
  std::unique_ptr<platform::EventLoop> loop_;
  platform::linux_::LinuxClock clock_;
  frontend::qt::QtDesktop* qtDesktop_ = nullptr;  // set while desktop_ is made
  std::unique_ptr<platform::Desktop> desktop_;
  sim::DemoBus bus_;
  std::string watchdogPath_;
  TimedHidBackend hid_;
  platform::fake::FakeDeviceClasses deviceClasses_;
  platform::linux_::IcmpEchoClient echo_;
  platform::fake::FakeAutostart autostart_;
  platform::fake::FakeReboot reboot_;
  platform::fake::FakeProcessInfo process_;
  platform::fake::FakeSingleInstance instance_;
  platform::linux_::PosixFileSync fileSync_;
  app::Services services_;
  std::unique_ptr<app::Program> program_;
};

}  // namespace bench
