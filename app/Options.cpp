#include "app/Options.h"

#include <cstdio>

#include "app/MainForm.h"

namespace app {

Options parseOptions(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--simulate") {
      o.simulate = true;
    } else if (a == "--trace") {
      o.trace = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--ping" || a.rfind("--ping=", 0) == 0) {
      std::string host;
      if (a == "--ping") {
        if (i + 1 >= args.size()) {
          o.error = "--ping needs a host";
          return o;
        }
        host = args[++i];
      } else {
        host = a.substr(7);
      }
      if (host.empty()) {
        o.error = "--ping needs a host";
        return o;
      }
      o.ping = host;
    } else {
      o.error = "unknown option: " + a;
      return o;
    }
  }
  return o;
}

std::string usageText() {
  return "Usage: korvel [OPTIONS]\n"
         "Companion of the Korvel USB watchdog: keeps the device fed with heartbeats, shows its\n"
         "settings and reset statistics, watches the video adapters and a network host.\n"
         "\n"
         "Options:\n"
         "  --simulate     run on a simulated HID bus with one watchdog device (no hardware needed)\n"
         "  --trace        log every report written and received to standard error\n"
         "  --headless     run without a window, logging to standard error\n"
         "  --ping HOST    with --headless: probe HOST every 3 seconds\n"
         "  --version      print the program version and exit\n"
         "  -h, --help     print this help and exit\n";
}

std::optional<int> answerWithoutRunning(const Options& options) {
  if (!options.error.empty()) {
    std::fprintf(stderr, "korvel: %s\n\n%s", options.error.c_str(), usageText().c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(usageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s\n", kProgramVersion);
    return 0;
  }
  return std::nullopt;
}

}  // namespace app
