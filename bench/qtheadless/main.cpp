// korvel-headless-qt: the program without a window on Qt's event loop (QtCore), as it was built
// before it had a loop of its own; bench/footprint runs it beside korvel-headless to compare them.
#include <QCoreApplication>
#include <optional>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Program.h"
#include "frontend/headless/Headless.h"
#include "frontend/qtcore/QtEventLoop.h"
#include "platform/linux/EndSignals.h"

int main(int argc, char** argv) {
  platform::linux_::holdEndSignals();
  app::Options options = app::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (const std::optional<int> code = app::answerWithoutRunning(options)) return *code;
  options.headless = true;
  QCoreApplication qapp(argc, argv);
  std::unique_ptr<frontend::headless::Log> log = frontend::headless::openLog();
  log->info(std::string("Korvel ") + app::kProgramVersion + " started without a window" +
            (options.simulate ? ", on the simulated device" : ""));
  frontend::qtcore::QtEventLoop loop;
  return frontend::headless::runOn(options, *log, loop, [&loop] { loop.run(); });
}
