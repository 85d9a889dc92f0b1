#pragma once
// The program's command-line options.
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
  bool help = false;
  bool version = false;
  bool simulate = false;  // run on a simulated HID bus with one watchdog device
  bool trace = false;     // log every report written and received to standard error
  bool headless = false;  // no window: log what the window would show
  std::optional<std::string> ping;  // a probe host for the headless mode
  std::optional<std::string> metrics;  // where to serve the metrics (ADDRESS:PORT or PORT)
  bool metricsProbeHost = false;       // the metrics may name the probe's host
  std::optional<std::string> metricsTextfile;  // the folder that gets korvel.prom every 5 s
  std::string error;      // set when the arguments cannot be used
};

Options parseOptions(const std::vector<std::string>& args);
std::string usageText();
// When the options ask for no run (--help, --version, or arguments that cannot be used): prints
// the answer and gives the process's exit code.
std::optional<int> answerWithoutRunning(const Options& options);

}  // namespace app
