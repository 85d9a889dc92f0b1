// The module's one exported symbol and the calls of its table. Each call catches whatever the
// libraries below it throw: an exception must not unwind into the program, whose C++ runtime is
// not this one.
#include <memory>
#include <string>

#include "metrics/ModuleAbi.h"
#include "metrics/SnapshotAbi.h"
#include "metrics/module/Exposition.h"
#include "metrics/module/HttpListener.h"

struct korvel_metrics_listener {
  std::unique_ptr<metrics::HttpListener> listener;
};

namespace {

void say(korvel_metrics_text_fn write, void* context, const std::string& text) noexcept {
  if (write) write(context, text.data(), text.size());
}

// Inside a catch block: what was thrown, in words.
const char* thrown() noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an unknown failure";
  }
}

int exposition(const korvel_metrics_snapshot* snapshot, korvel_metrics_text_fn write, void* context) noexcept {
  try {
    say(write, context, metrics::exposition(metrics::copyOf(*snapshot)));
    return 0;
  } catch (...) {
    say(write, context, std::string("no exposition: ") + thrown());
  }
  return 1;
}

korvel_metrics_listener* listen(const korvel_metrics_listen_request* request, korvel_metrics_text_fn error,
                                void* errorContext) noexcept {
  try {
    std::string why;
    std::unique_ptr<metrics::HttpListener> listener = metrics::HttpListener::start(*request, why);
    if (!listener) {
      say(error, errorContext, why);
      return nullptr;
    }
    return new korvel_metrics_listener{std::move(listener)};
  } catch (...) {
    say(error, errorContext, std::string("cannot listen on ") + request->listening_ports + ": " + thrown());
  }
  return nullptr;
}

int port(const korvel_metrics_listener* listener) noexcept { return listener ? listener->listener->port() : 0; }

void stop(korvel_metrics_listener* listener) noexcept { delete listener; }

const korvel_metrics_api kApi = {KORVEL_METRICS_ABI_VERSION, sizeof(korvel_metrics_api), &exposition, &listen, &port,
                                 &stop};

}  // namespace

extern "C" __attribute__((visibility("default"))) const korvel_metrics_api* korvel_metrics_module(uint32_t abiVersion) {
  return abiVersion == KORVEL_METRICS_ABI_VERSION ? &kApi : nullptr;
}
