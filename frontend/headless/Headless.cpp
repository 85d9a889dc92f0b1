#include "frontend/headless/Headless.h"

#include <QCoreApplication>
#include <csignal>
#include <cstring>

#include "app/Program.h"
#include "frontend/ServiceSet.h"
#include "frontend/headless/HeadlessDesktop.h"
#include "frontend/headless/Log.h"
#include "frontend/headless/ModelLog.h"
#include "frontend/headless/SessionEndSignals.h"
#include "frontend/qtcore/QtEventLoop.h"

namespace frontend::headless {
namespace {
std::string signalName(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
  }
  return "signal " + std::to_string(signal);
}
}  // namespace

int run(const app::Options& options) {
  static int argc = 1;
  static char name[] = "korvel";
  static char* argv[] = {name, nullptr};
  QCoreApplication qapp(argc, argv);
  QCoreApplication::setApplicationName("Korvel");

  std::unique_ptr<Log> log = openLog();
  app::Program* running = nullptr;
  bool ending = false;
  // The end of the session: the window's end-session handler (the ShutdownNotice when the setting
  // asks for it and a device is linked), then the end of the program whatever it answered.
  SessionEndSignals sessionEnd([&](int signal) {
    if (ending) return;
    ending = true;
    const bool noticeSent = running && running->MainForm()->WMShutdown();
    log->notice(signalName(signal) + ": end of session" +
                (noticeSent ? ", shutdown notice sent" : ", no shutdown notice (not asked for, or no device linked)"));
    QCoreApplication::quit();
  });
  log->info(std::string("Korvel ") + app::kProgramVersion + " started without a window" +
            (options.simulate ? ", on the simulated device" : ""));

  qtcore::QtEventLoop loop;
  HeadlessDesktop desktop(*log);
  ServiceSet serviceSet(options);
  app::Services services = serviceSet.services(loop, desktop);
  app::Program program(services);
  if (!program.start()) {
    log->info("ended: another instance runs");
    return 0;
  }
  running = &program;
  {
    ModelLog modelLog(*program.MainForm(), *program.HID(), *program.Tool(), loop, *log);
    if (options.ping) selectProbeHost(*program.MainForm(), *options.ping, *log);
    QCoreApplication::exec();
  }
  running = nullptr;
  log->info("ended");
  return 0;
}

}  // namespace frontend::headless
