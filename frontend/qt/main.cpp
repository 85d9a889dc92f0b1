// The program's entry with the Qt Widgets window.
#include <QApplication>
#include <csignal>
#include <cstdio>
#include <optional>
#include <memory>

#include "app/Options.h"
#include "app/Program.h"
#include "frontend/qt/DisplayLoss.h"
#include "frontend/qt/DisplayProbe.h"
#include "frontend/qt/HidDialog.h"
#include "frontend/qt/MainWindow.h"
#include "frontend/qt/QtDesktop.h"
#include "frontend/qt/QtTranslation.h"
#include "frontend/headless/Handover.h"
#include "frontend/headless/Headless.h"
#include "frontend/qt/ToolWindow.h"
#include "frontend/qtcore/QtEventLoop.h"
#include "frontend/ServiceSet.h"
#include "metrics/FleetView.h"
#include "app/HealthPage.h"
#include "platform/linux/LinuxGpuReadings.h"
#include "platform/linux/LogindReboot.h"
#include "platform/linux/PciDeviceClasses.h"
#include "watch/Census.h"
#include "platform/linux/EndSignals.h"
#include "platform/linux/QueuedOutput.h"

int main(int argc, char** argv) {
  // A termination signal that comes while the program starts waits for the end-of-session path.
  platform::linux_::holdEndSignals();
  // A reader that has gone (`korvel | head`) makes a write fail, never ends the program.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  app::Options options = app::parseOptions(args);
  if (const std::optional<int> code = app::answerWithoutRunning(options)) return *code;

  // Without a display the window cannot open (Qt would abort): the program runs without one, as
  // asked for with --headless, and says so once.
  if (!options.headless) {
    if (const std::string why = frontend::qt::missingDisplay(); !why.empty()) {
      std::fprintf(stderr, "korvel: no display (%s): running without a window, as korvel --headless\n", why.c_str());
      options.headless = true;
    }
  }
  // No window at all: the headless front end needs no Qt and no display; the
  // program of its own that holds it leaves the window's libraries unloaded.
  if (options.headless) {
    frontend::headless::handOver(argc, argv);  // returns only when korvel-headless cannot start
    return frontend::headless::run(options);
  }

  QApplication qapp(argc, argv);
  QApplication::setApplicationName("Korvel");
  QApplication::setQuitOnLastWindowClosed(false);
  frontend::qt::installRussianQtTexts(qapp);

  frontend::qtcore::QtEventLoop loop;
  frontend::qt::QtDesktop desktop;
  frontend::ServiceSet serviceSet(options);
  app::Services services = serviceSet.services(loop, desktop);
  metrics::FleetView fleetView(options, services.process, loop,
                               [](const std::string& text) { std::fprintf(stderr, "korvel: %s\n", text.c_str()); });
  services.observer = fleetView.observer();
  // The adapters' health: the census and the readings are taken together, off the loop.
  platform::linux_::LogindPowerOff powerOff(loop);
  services.gpuReadings = std::make_shared<platform::linux_::LinuxGpuReadings>();
  services.powerOff = &powerOff;
  services.gpuAdapters = [classes = std::make_shared<platform::linux_::PciDeviceClasses>()] {
    return watch::censusAdapters(*classes);
  };
  app::Program program(services);
  if (!program.start()) return 0;
  fleetView.start(program);

  // The windows render the model's three windows, in the order the program created them.
  frontend::qt::MainWindow window(*program.MainForm(), desktop);
  frontend::qt::HidDialog chooser(*program.HID(), desktop, &window);
  frontend::qt::ToolWindow tool(*program.Tool(), desktop);
  // The health rules' countdown windows, cancelled as the adapter-loss one is.
  watch::HealthWatch& health = *program.MainForm()->Health->watch();
  frontend::qt::ToolWindow lowLoadTool(health.lowLoadTool(), desktop);
  frontend::qt::ToolWindow hotTool(health.hotTool(), desktop);
  health.setAfterReading([&fleetView, &health] { fleetView.updateHealth(health); });
  // The display going away (the session's X server ends) is the end of the session.
  frontend::qt::DisplayLoss displayLoss([&program] { program.MainForm()->SessionEnding(); });
  // The report trace waits in its queue while standard error is not read, and goes out from here.
  platform::linux_::standardError().attach(loop);
  loop.run();
  platform::linux_::standardError().detach();
  health.setAfterReading(nullptr);
  fleetView.stop();
  return 0;
}
