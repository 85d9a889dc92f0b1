#include "metrics/FleetView.h"

#include "app/Program.h"
#include "metrics/Listener.h"
#include "platform/Diagnostics.h"
#include "settings/IniFile.h"
#include "settings/SettingsFile.h"

namespace metrics {

FleetView::FleetView(const app::Options& options, const platform::ProcessInfo& process, platform::EventLoop& loop,
                     Say info, const LoadModule& loadModule, ModelFeed::Config config)
    : info_(std::move(info)) {
  std::string where;
  std::string origin;
  if (options.metrics) {
    where = *options.metrics;
    origin = "--metrics";
  } else {
    const settings::IniFile file(settings::settingsFilePath(process));
    where = file.readString(kSettingsSection, settings::kValueKey, "");
    origin = std::string("the settings file's ") + kSettingsSection;
  }
  if (where.empty()) return;
  std::string why;
  address_ = app::parseListenAddress(where, why);
  if (!address_) {
    platform::warn("metrics: " + origin + ": " + why + "; going on without metrics");
    return;
  }
  module_ = loadModule(why);
  if (!module_) {
    platform::warn("metrics: " + why + "; going on without metrics");
    return;
  }
  config.nameProbeHost = config.nameProbeHost || options.metricsProbeHost;
  feed_ = std::make_unique<ModelFeed>(shared_, loop, std::move(config));
}

FleetView::~FleetView() { stop(); }

void FleetView::start(const app::Program& program) {
  if (!feed_ || !program.MainForm() || !program.Tool()) return;
  feed_->follow(*program.MainForm(), *program.Tool());
  std::string error;
  listener_ = Listener::start(*module_, *address_, shared_, error);
  if (!listener_) {
    platform::warn("metrics: " + error + "; going on without metrics");
    return;
  }
  app::ListenAddress serving = *address_;
  serving.port = listener_->port();
  if (info_) info_("metrics at http://" + serving.text() + "/metrics");
}

void FleetView::stop() {
  listener_.reset();
  if (feed_) feed_->unfollow();
}

int FleetView::port() const { return listener_ ? listener_->port() : 0; }

}  // namespace metrics
