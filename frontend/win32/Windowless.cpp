#include "frontend/win32/Windowless.h"

#include "app/HealthPage.h"
#include "app/Program.h"
#include "frontend/headless/HealthLog.h"
#include "frontend/headless/ModelLog.h"
#include "frontend/win32/ConsoleLog.h"
#include "frontend/win32/WindowsServices.h"
#include "metrics/FleetView.h"
#include "platform/Diagnostics.h"
#include "platform/windows/CloseMessage.h"
#include "platform/windows/EndSessionMessages.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/WindowsDesktop.h"

namespace frontend::win32 {

int runWithoutWindow(const app::Options& options) {
  ConsoleLog log;
  struct SinkGuard {
    explicit SinkGuard(ConsoleLog& l) { platform::setWarningSink([&l](const std::string& text) { l.warning(text); }); }
    ~SinkGuard() { platform::setWarningSink(nullptr); }
  } sinkGuard(log);
  log.info(std::string("Korvel ") + app::kProgramVersion + " started without a window" +
           (options.simulate ? ", on the simulated device" : ""));

  platform::windows::MessageLoop loop;
  platform::windows::WindowsDesktop desktop;
  WindowsServices windowsServices(options, loop, desktop);
  app::Services& services = windowsServices.services();
  // The metrics for an exporter's textfile collector, when the option or KV.ini asks for them.
  metrics::FleetView fleetView(options, services.process, loop, [&log](const std::string& text) { log.info(text); });
  services.observer = fleetView.observer();
  app::Program program(services);
  if (!program.start()) {
    log.info("ended: another instance runs");
    return 0;
  }
  fleetView.start(program);
  app::TMainForm& main = *program.MainForm();
  // The end-session query says goodbye to the device when the user asked for it (and ends the
  // program then); the session may always end. Its real end ends the program in order.
  platform::windows::EndSessionMessages endSession(
      loop,
      [&] {
        const bool told = main.WMShutdown();
        log.notice(std::string("session end asked") + (told ? ": the device was told" : ""));
      },
      [&] {
        log.notice("session ends");
        main.Terminate();
      });
  // A close from outside (taskkill, an installer) ends the program as its window's close would.
  platform::windows::CloseMessage closed(loop, [&] {
    if (!loop.quitting()) log.notice("asked to close from outside");
    main.form.close();
  });
  {
    headless::ModelLog modelLog(main, *program.HID(), *program.Tool(), loop, log);
    if (options.ping) headless::selectProbeHost(main, *options.ping, log);
    watch::HealthWatch& health = *main.Health->watch();
    health.setAfterReading([&fleetView, &health] { fleetView.updateHealth(health); });
    headless::HealthLog healthLog(health, loop, log);
    loop.run();
    health.setAfterReading(nullptr);
  }
  fleetView.stop();
  log.info("ended");
  return 0;
}

}  // namespace frontend::win32
