/*
 * Sets up and runs the metrics for one run of the program. The constructor settles the listen
 * address and the textfile folder, loads the module and builds the feed; start() attaches the feed
 * to the program's windows and opens the textfile and the listener, and stop() undoes that. They
 * meet in shared_, which the feed and updateHealth() write and the textfile and the listener are
 * given. While feed_ is null, start() and updateHealth() do nothing.
 */
#include "metrics/FleetView.h"

#include "app/Program.h"
#include "metrics/Listener.h"
#include "metrics/ModuleAbi.h"
#include "watch/HealthWatch.h"
#include "platform/Diagnostics.h"
#include "platform/Files.h"
#include "settings/IniFile.h"
#include "settings/SettingsFile.h"

namespace metrics {

FleetView::FleetView(const app::Options& options, const platform::ProcessInfo& process, platform::EventLoop& loop,
                     Say info, const LoadModule& loadModule, ModelFeed::Config config,
                     Textfile::OffLoop textfileWrites)
    : textfileWrites_(std::move(textfileWrites)), info_(std::move(info)), loop_(loop) {
  // The settings file is read only for what no option says, and then once for both.
  std::optional<settings::IniFile> file;
  // Opens the file at the first call and keeps it for the second, so it stays unopened when both
  // options are given. The empty default stands for "not set".
  const auto stored = [&file, &process](const char* section) {
    if (!file) file.emplace(settings::settingsFilePath(process));
    return file->readString(section, settings::kValueKey, "");
  };
  std::string where;
  std::string origin;
  if (options.metrics) {
    where = *options.metrics;
    origin = "--metrics";
  } else {
    where = stored(kSettingsSection);
    origin = std::string("the settings file's ") + kSettingsSection;
  }
  if (options.metricsTextfile) {
    textfileFolder_ = *options.metricsTextfile;
  } else {
    textfileFolder_ = stored(kTextfileSection);
    // The file's folder is the one a service was given, whatever its current folder is.
    if (!textfileFolder_.empty() && !platform::pathFromUtf8(textfileFolder_).is_absolute()) {
      platform::warn(std::string("metrics: the settings file's ") + kTextfileSection + ": \"" + textfileFolder_ +
                     "\" is no absolute folder; going on without the textfile");
      // Drops only the textfile; a listen address still takes effect.
      textfileFolder_.clear();
    }
  }
  std::string why;
  if (!where.empty()) {
    address_ = app::parseListenAddress(where, why);
    // Returning before feed_ is made turns off the textfile too, not just the listener.
    if (!address_) {
      platform::warn("metrics: " + origin + ": " + why + "; going on without metrics");
      return;
    }
  }
  module_ = loadModule(why);
  if (!module_) {
    platform::warn("metrics: " + why + "; going on without metrics");
    return;
  }
  config.nameProbeHost = config.nameProbeHost || options.metricsProbeHost;
  // Made last, so a feed_ that is set implies a loaded module_, which start() dereferences without
  // a check.
  feed_ = std::make_unique<ModelFeed>(shared_, loop, std::move(config));
}

FleetView::~FleetView() { stop(); }

void FleetView::start(const app::Program& program) {
  if (!feed_ || !program.MainForm() || !program.Tool()) return;
  // Comes first because follow() refreshes the snapshot at once, so the first textfile and the
  // first scrape already have the windows' state.
  feed_->follow(*program.MainForm(), *program.Tool());
  if (!textfileFolder_.empty()) {
    textfile_ = std::make_unique<Textfile>(*module_, shared_, loop_, textfileFolder_, textfileWrites_);
    textfile_->write();
    if (info_) info_("metrics written to " + textfile_->path() + " every 5 s");
  }
  // The textfile is already running here and stays so, whether no address was given or the
  // listener fails below.
  if (!address_) return;
  std::string error;
  listener_ = Listener::start(*module_, *address_, shared_, error);
  if (!listener_) {
    platform::warn("metrics: " + error + "; going on without metrics");
    return;
  }
  app::ListenAddress serving = *address_;
  // For port 0 the system picks the port, so the message must show the one in use.
  serving.port = listener_->port();
  if (info_) info_("metrics at http://" + serving.text() + "/metrics");
}

// Ends the textfile and the listener before the feed lets go of the windows. feed_ itself stays,
// so the pointer that observer() gave out remains valid, and a second call changes nothing.
void FleetView::stop() {
  textfile_.reset();
  listener_.reset();
  if (feed_) feed_->unfollow();
}

int FleetView::port() const { return listener_ ? listener_->port() : 0; }

void FleetView::updateHealth(const watch::HealthWatch& health) {
  if (!feed_) return;
  const auto state = [&health](watch::HealthRule rule, bool on) {
    if (!on) return RuleState::Off;
    return health.counting(rule) ? RuleState::Counting : RuleState::Waiting;
  };
  std::vector<GpuSample> gpus;
  const auto& adapters = health.adapters();
  const auto& readings = health.readings();
  // Adapters and readings belong together by position, so the shorter list ends the loop.
  for (size_t i = 0; i < adapters.size() && i < readings.size() && i < KORVEL_METRICS_GPU_ADAPTERS; ++i) {
    GpuSample g;
    g.index = static_cast<int>(i);
    g.name = adapters[i].name;
    // Percent becomes a ratio: 75 is stored as 0.75. A missing reading stays empty.
    if (readings[i].utilizationPercent) g.utilization = *readings[i].utilizationPercent / 100.0;
    g.temperature = readings[i].temperatureCelsius;
    gpus.push_back(std::move(g));
  }
  const RuleState lowLoad = state(watch::HealthRule::LowLoad, health.settings().lowLoadOn);
  const RuleState hot = state(watch::HealthRule::Hot, health.settings().hotOn);
  shared_.update([&](Snapshot& s) {
    s.gpus = std::move(gpus);
    s.lowLoadRule = lowLoad;
    s.hotRule = hot;
  });
}

}  // namespace metrics
