#include "app/Options.h"

#include <cstdio>
#include <cstdlib>

#include "app/ListenAddress.h"
#include "app/MainForm.h"

namespace app {

namespace {
// The value of `--name VALUE` or `--name=VALUE` at args[i] (i then points at its last word);
// nullopt when args[i] is another option, or `error` set when the value is missing.
std::optional<std::string> valueOf(const std::string& name, const char* what, const std::vector<std::string>& args,
                                   size_t& i, std::string& error) {
  const std::string& a = args[i];
  if (a.rfind(name + "=", 0) == 0) return a.substr(name.size() + 1);
  if (a != name) return std::nullopt;
  if (i + 1 >= args.size()) {
    error = name + " needs " + what;
    return std::nullopt;
  }
  return args[++i];
}
}  // namespace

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
    } else if (const std::optional<std::string> resets = valueOf("--simulate-resets", "a number", args, i, o.error)) {
      char* end = nullptr;
      const long n = std::strtol(resets->c_str(), &end, 10);
      if (resets->empty() || *end != '\0' || n < 0 || n > kMaxSimulatedResets) {
        o.error = "--simulate-resets needs a number from 0 to " + std::to_string(kMaxSimulatedResets);
        return o;
      }
      o.simulate = true;
      o.simulatedResets = static_cast<int>(n);
    } else if (a == "--trace") {
      o.trace = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (const std::optional<std::string> host = valueOf("--ping", "a host", args, i, o.error)) {
      if (host->empty()) {
        o.error = "--ping needs a host";
        return o;
      }
      o.ping = host;
    } else if (const std::optional<std::string> where = valueOf("--metrics", "ADDRESS:PORT or PORT", args, i, o.error)) {
      std::string why;
      if (!parseListenAddress(*where, why)) {
        o.error = "--metrics: " + why;
        return o;
      }
      o.metrics = where;
    } else if (const std::optional<std::string> folder = valueOf("--metrics-textfile", "a folder", args, i, o.error)) {
      o.metricsTextfile = folder;
    } else if (a == "--metrics-probe-host") {
      o.metricsProbeHost = true;
    } else if (!o.error.empty()) {
      return o;
    } else {
      o.error = "unknown option: " + a;
      return o;
    }
  }
  return o;
}

std::string usageText(std::string_view program) {
  return "Usage: " + std::string(program) + " [OPTIONS]\n" +
         "Companion of the Korvel USB watchdog: keeps the device fed with heartbeats, shows its\n"
         "settings and reset statistics, watches the video adapters and a network host.\n"
         "\n"
         "Options:\n"
         "  --simulate     run on a simulated HID bus with one watchdog device (no hardware needed)\n"
         "  --simulate-resets N\n"
         "                 --simulate, the simulated watchdog holding N stored resets (0 to 100000)\n"
         "                 instead of three: a long statistics list, for benchmarks\n"
         "  --trace        log every report written and received to standard error\n"
         "  --headless     run without a window, logging to standard error\n"
         "  --ping HOST    with --headless: probe HOST every 3 seconds\n"
         "  --metrics ADDRESS:PORT\n"
         "                 serve Prometheus metrics at http://ADDRESS:PORT/metrics; a bare PORT\n"
         "                 listens on the loopback interface only\n"
         "  --metrics-probe-host\n"
         "                 let the metrics name the probe's host\n"
         "  --metrics-textfile FOLDER\n"
         "                 write the metrics to FOLDER/korvel.prom every 5 s, for a textfile\n"
         "                 collector; given, it wins over the folder in KV.ini's section\n"
         "                 KV_Metrics_Textfile\n"
         "  --version      print the program version and exit\n"
         "  -h, --help     print this help and exit\n";
}

std::optional<int> answerWithoutRunning(const Options& options, std::string_view program) {
  if (!options.error.empty()) {
    std::fprintf(stderr, "%s: %s\n\n%s", std::string(program).c_str(), options.error.c_str(), usageText(program).c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(usageText(program).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s\n", kProgramVersion);
    return 0;
  }
  return std::nullopt;
}

}  // namespace app
