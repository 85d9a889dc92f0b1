#pragma once
// The metrics of one run of the program, as a front end sets them up: where to listen comes from
// --metrics or else from the settings file's section "KV_Metrics", the folder for korvel.prom from
// --metrics-textfile or else from its section "KV_Metrics_Textfile"; with none of them there are
// none.
// A listener that cannot start, or a metrics module that is missing or broken, is reported and the
// program goes on without metrics. The module is loaded only when there are metrics.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ListenAddress.h"
#include "app/Options.h"
#include "metrics/ModelFeed.h"
#include "metrics/Module.h"
#include "metrics/Snapshot.h"
#include "metrics/Textfile.h"
#include "platform/EventLoop.h"
#include "platform/SystemServices.h"

namespace app {
class Program;
}
namespace watch {
class HealthWatch;
}

namespace metrics {

class Listener;

// The settings file's sections that hold the listen address and the textfile's folder (absolute),
// each in its one key "CheckboxVal".
inline constexpr const char* kSettingsSection = "KV_Metrics";
inline constexpr const char* kTextfileSection = "KV_Metrics_Textfile";

class FleetView {
 public:
  using Say = std::function<void(const std::string&)>;
  // The module, or nullptr with the reason set; Module::find in the programs.
  using LoadModule = std::function<std::unique_ptr<Module>(std::string& error)>;
  // `info` gets the line that says where the metrics are; problems go to platform::warn.
  // `textfileWrites` runs each write of korvel.prom (a thread of its own unless a test says).
  FleetView(const app::Options& options, const platform::ProcessInfo& process, platform::EventLoop& loop, Say info,
            const LoadModule& loadModule = &Module::find, ModelFeed::Config config = {},
            Textfile::OffLoop textfileWrites = Textfile::ownThread());
  ~FleetView();

  // The observer for app::Services; null when the metrics are off.
  app::ProgramObserver* observer() { return feed_.get(); }
  // Once the program has started: follows its windows and starts listening.
  void start(const app::Program& program);
  // Stops listening and following; before the program's windows go.
  void stop();
  // The adapters' readings and the rules' state as the health watch last saw them.
  void updateHealth(const watch::HealthWatch& health);
  // The port listened on; 0 when not listening.
  int port() const;

 private:
  std::optional<app::ListenAddress> address_;
  std::string textfileFolder_;  // empty: no textfile
  Textfile::OffLoop textfileWrites_;
  Say info_;
  platform::EventLoop& loop_;
  std::unique_ptr<Module> module_;
  SharedSnapshot shared_;
  std::unique_ptr<ModelFeed> feed_;
  std::unique_ptr<Listener> listener_;
  std::unique_ptr<Textfile> textfile_;
};

}  // namespace metrics
