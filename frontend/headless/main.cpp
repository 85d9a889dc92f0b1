// The program without a window, linked to no Qt library (`korvel --headless` starts it).
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "app/Options.h"
#include "frontend/headless/Headless.h"
#include "platform/linux/EndSignals.h"

int main(int argc, char** argv) {
  // A termination signal that comes while the program starts waits for the end-of-session path.
  platform::linux_::holdEndSignals();
  // A reader that has gone (`korvel-headless | head`) makes a write fail, never ends the program.
  std::signal(SIGPIPE, SIG_IGN);
  app::Options options = app::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (const std::optional<int> code = app::answerWithoutRunning(options, "korvel-headless")) return *code;
  options.headless = true;
  return frontend::headless::run(options);
}
