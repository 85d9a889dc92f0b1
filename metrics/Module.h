#pragma once
// The metrics module, korvel-metrics.so: the HTTP listener and the text exposition with
// prometheus-cpp and civetweb, loaded only when a run asks for metrics, so that a run without
// them loads none of those libraries (nor the shared C++ runtime they need). The program speaks
// to it only through the plain C table of metrics/ModuleAbi.h. On Windows the table is built into
// the program (the text alone, no listener): found, never loaded.
#include <memory>
#include <string>
#include <vector>

#include "metrics/ModuleAbi.h"
#include "metrics/Snapshot.h"

namespace metrics {

class Module {
 public:
  static constexpr const char* kFileName = "korvel-metrics.so";

  // The places the program looks for the module, in this order: beside its executable (the build
  // tree) and the installed private folder beside the installed executable's. Both come from
  // the executable's own path, never from the environment or the current folder, so that nobody
  // but who installed the program can slip a library into it.
  static std::vector<std::string> places();
  // The module from the first of places() that holds one; nullptr with `error` set when none
  // does or it cannot be loaded.
  static std::unique_ptr<Module> find(std::string& error);
  // The module in the file at `path` (absolute); nullptr with `error` set when it is no module
  // of this program's version or cannot be loaded.
  static std::unique_ptr<Module> load(const std::string& path, std::string& error);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // The text exposition of `snapshot`, as /metrics serves it; throws std::runtime_error with the
  // module's reason when it has none.
  std::string exposition(const Snapshot& snapshot) const;
  const korvel_metrics_api& api() const { return *api_; }
  const std::string& path() const { return path_; }

 private:
  Module(void* handle, const korvel_metrics_api* api, std::string path)
      : handle_(handle), api_(api), path_(std::move(path)) {}
  void* handle_;
  const korvel_metrics_api* api_;
  std::string path_;
};

// Appends the text to the std::string at `context`: the callback for the module's text.
void appendText(void* context, const char* text, size_t size);

}  // namespace metrics
