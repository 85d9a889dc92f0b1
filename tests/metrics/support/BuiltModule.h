#pragma once
// The metrics module of this build, loaded once from where the build put it (the programs find
// it beside themselves; a test program lives elsewhere).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "metrics/Module.h"

namespace metrics_test {

inline const metrics::Module& builtModule() {
  static const std::unique_ptr<metrics::Module> module = [] {
    std::string error;
    std::unique_ptr<metrics::Module> m = metrics::Module::load(KORVEL_METRICS_MODULE, error);
    if (!m) {
      std::fprintf(stderr, "the build's metrics module: %s\n", error.c_str());
      std::abort();
    }
    return m;
  }();
  return *module;
}

// For a FleetView: the same module, loaded again (it stays loaded once loaded).
inline std::unique_ptr<metrics::Module> loadBuiltModule(std::string& error) {
  return metrics::Module::load(KORVEL_METRICS_MODULE, error);
}

}  // namespace metrics_test
