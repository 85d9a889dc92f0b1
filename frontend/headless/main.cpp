// The program without a window, linked to QtCore alone (`korvel --headless` starts it).
#include <cstdio>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "app/Options.h"
#include "frontend/headless/Headless.h"

int main(int argc, char** argv) {
  app::Options options = app::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options.error.empty()) {
    std::fprintf(stderr, "korvel: %s\n\n%s", options.error.c_str(), app::usageText().c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(app::usageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s\n", app::kProgramVersion);
    return 0;
  }
  options.headless = true;
  return frontend::headless::run(options);
}
