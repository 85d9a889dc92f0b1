#include "frontend/headless/Headless.h"

#include <system_error>

#include "app/HealthPage.h"
#include "app/MainForm.h"
#include "app/Program.h"
#include "frontend/ServiceSet.h"
#include "frontend/headless/HeadlessDesktop.h"
#include "frontend/headless/HealthLog.h"
#include "frontend/headless/ModelLog.h"
#include "frontend/headless/LoggedSessionEnd.h"
#include "metrics/FleetView.h"
#include "platform/Diagnostics.h"
#include "platform/linux/EpollEventLoop.h"
#include "platform/linux/LinuxGpuReadings.h"
#include "platform/linux/LogindReboot.h"
#include "platform/linux/PciDeviceClasses.h"
#include "platform/linux/LinuxSessionEnd.h"
#include "platform/linux/SystemdNotifier.h"
#include "settings/SettingsFile.h"
#include "watch/Census.h"

namespace frontend::headless {

int runOn(const app::Options& options, Log& log, platform::linux_::FdEventLoop& loop,
          const std::function<void()>& serve) {
  platform::linux_::SystemdNotifier systemd;
  app::Program* running = nullptr;
  HeadlessDesktop desktop(log);
  ServiceSet serviceSet(options);
  // SIGTERM, SIGHUP, SIGINT and logind's shutdown end the program through the window's
  // end-of-session handler (the ShutdownNotice when the setting asks for it and a device is
  // linked), then it quits whatever that answered.
  // Run by systemd as a unit, a stop of that unit while the machine runs is the user's close.
  platform::linux_::LinuxSessionEnd& linuxSessionEnd = serviceSet.linuxSessionEnd(loop);
  linuxSessionEnd.recognizeServiceStop(true);
  LoggedSessionEnd sessionEnd(linuxSessionEnd, log,
                              [&running] { return running ? running->MainForm() : nullptr; });
  app::Services services = serviceSet.services(loop, desktop, &sessionEnd);
  metrics::FleetView fleetView(options, services.process, loop, [&log](const std::string& text) { log.info(text); });
  services.observer = fleetView.observer();
  // The adapters' health, run by the main window as in the window program: the census and the
  // readings are taken together, off the loop.
  platform::linux_::LogindPowerOff powerOff(loop);
  services.gpuReadings = std::make_shared<platform::linux_::LinuxGpuReadings>();
  services.powerOff = &powerOff;
  services.gpuAdapters = [classes = std::make_shared<platform::linux_::PciDeviceClasses>()] {
    return watch::censusAdapters(*classes);
  };
  services.liveness = &systemd;
  app::Program program(services);
  if (!program.start()) {
    log.info("ended: another instance runs");
    return 0;
  }
  running = &program;
  fleetView.start(program);
  {
    ModelLog modelLog(*program.MainForm(), *program.HID(), *program.Tool(), loop, log);
    watch::HealthWatch& health = *program.MainForm()->Health->watch();
    health.setAfterReading([&fleetView, &health] { fleetView.updateHealth(health); });
    HealthLog healthLog(health, loop, log);
    if (options.ping) selectProbeHost(*program.MainForm(), *options.ping, log);
    systemd.ready();
    serve();
    health.setAfterReading(nullptr);
  }
  fleetView.stop();
  systemd.stopping();
  running = nullptr;
  log.info("ended");
  return 0;
}

int run(const app::Options& options) {
  std::unique_ptr<Log> log = openLog();
  // The platform's warnings become log lines like every other; the sink goes before the log.
  struct SinkGuard {
    explicit SinkGuard(Log& log) { platform::setWarningSink([&log](const std::string& text) { log.warning(text); }); }
    ~SinkGuard() { platform::setWarningSink(nullptr); }
  } sinkGuard(*log);
  log->info(std::string("Korvel ") + app::kProgramVersion + " started without a window" +
            (options.simulate ? ", on the simulated device" : ""));
  std::unique_ptr<platform::linux_::EpollEventLoop> loop;
  try {
    loop = std::make_unique<platform::linux_::EpollEventLoop>();
  } catch (const std::system_error& e) {
    log->error(std::string("ended: no event loop: ") + e.what());
    return 1;
  }
  // What standard error cannot take now is written from the loop while it runs.
  struct Attached {
    Attached(Log& l, platform::linux_::FdEventLoop& loop) : log(l) { log.attach(loop); }
    ~Attached() { log.detach(); }
    Log& log;
  } attached(*log, *loop);
  return runOn(options, *log, *loop, [&loop] { loop->run(); });
}

}  // namespace frontend::headless
