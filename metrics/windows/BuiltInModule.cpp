// The module on Windows: built into korvel.exe, with the program's own text exposition and no
// HTTP listener (the exporters' textfile collectors take the metrics there). A table of the
// same calls, so the rest of the metrics is the same on every system.
#include <exception>
#include <string>

#include "metrics/Families.h"
#include "metrics/Module.h"
#include "metrics/SnapshotAbi.h"
#include "metrics/TextExposition.h"

namespace metrics {

namespace {

void say(korvel_metrics_text_fn write, void* context, const std::string& text) noexcept {
  if (write) write(context, text.data(), text.size());
}

int exposition(const korvel_metrics_snapshot* snapshot, korvel_metrics_text_fn write, void* context) noexcept {
  try {
    say(write, context, textExposition(families(copyOf(*snapshot))));
    return 0;
  } catch (const std::exception& e) {
    say(write, context, std::string("no exposition: ") + e.what());
  }
  return 1;
}

korvel_metrics_listener* listen(const korvel_metrics_listen_request*, korvel_metrics_text_fn error,
                                void* errorContext) noexcept {
  say(error, errorContext, "this program serves no metrics over HTTP; --metrics-textfile FOLDER writes them to a file");
  return nullptr;
}

int port(const korvel_metrics_listener*) noexcept { return 0; }
void stop(korvel_metrics_listener*) noexcept {}

const korvel_metrics_api kBuiltIn = {KORVEL_METRICS_ABI_VERSION, sizeof(korvel_metrics_api), &exposition, &listen,
                                     &port, &stop};

}  // namespace

std::vector<std::string> Module::places() { return {}; }

std::unique_ptr<Module> Module::find(std::string&) {
  return std::unique_ptr<Module>(new Module(nullptr, &kBuiltIn, "built in"));
}

std::unique_ptr<Module> Module::load(const std::string& path, std::string& error) {
  error = "cannot load " + path + ": the metrics are built into this program";
  return nullptr;
}

Module::~Module() = default;

}  // namespace metrics
