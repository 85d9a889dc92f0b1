#pragma once
// The program's command-line options.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The most stored resets --simulate-resets gives the simulated watchdog: ten times what the
// statistics list keeps.
inline constexpr int kMaxSimulatedResets = 100000;

struct Options {
  bool help = false;
  bool version = false;
  bool simulate = false;  // run on a simulated HID bus with one watchdog device
  // With simulate: how many stored resets the simulated watchdog holds (its usual three when not set).
  std::optional<int> simulatedResets;
  bool trace = false;     // log every report written and received to standard error
  bool headless = false;  // no window: log what the window would show
  std::optional<std::string> ping;  // a probe host for the headless mode
  std::optional<std::string> metrics;  // where to serve the metrics (ADDRESS:PORT or PORT)
  bool metricsProbeHost = false;       // the metrics may name the probe's host
  std::optional<std::string> metricsTextfile;  // the folder that gets korvel.prom every 5 s
  std::string error;      // set when the arguments cannot be used
};

Options parseOptions(const std::vector<std::string>& args);
// `program` is the name the usage line and the error messages give: each program's own.
std::string usageText(std::string_view program = "korvel");
// When the options ask for no run (--help, --version, or arguments that cannot be used): prints
// the answer and gives the process's exit code.
std::optional<int> answerWithoutRunning(const Options& options, std::string_view program = "korvel");

}  // namespace app
