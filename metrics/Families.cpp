/*
 * Turns one snapshot into an ordered list of metric families, still free of a writer's text
 * format. families() fills a local builder whose helpers open a family through add() and then
 * append its samples, so the order of the calls is the order of the result, and a family with
 * nothing to show still appears with its help. The values come from the snapshot passed in, and
 * nothing is kept between calls. The two label functions supply the text of the "kind" label.
 */
#include "metrics/Families.h"

#include <utility>

#include "metrics/ModuleAbi.h"

namespace metrics {

namespace {

// The switch has no default, so a compiler that checks enum switches can point out a new kind
// without a case. Such a kind would come out as "other" and, once it is counted, share that label
// with K::Other, giving two samples with the same labels in one family.
const char* frameLabel(device::FrameKind kind) {
  using K = device::FrameKind;
  switch (kind) {
    case K::Heartbeat: return "heartbeat";
    case K::ShutdownNotice: return "shutdown_notice";
    case K::ReadSettings: return "read_settings";
    case K::ReadStatistics: return "read_statistics";
    case K::DisableWatchdog: return "disable_watchdog";
    case K::ClearStatistics: return "clear_statistics";
    case K::BeepOn: return "beep_on";
    case K::BeepOff: return "beep_off";
    case K::SetCountdown: return "set_countdown";
    case K::TestOutput: return "test_output";
    case K::Other: break;
  }
  return "other";
}

// Works as frameLabel() does, for replies. The texts identify the series in Prometheus, so
// changing one starts a new series and ends the old one.
const char* replyLabel(device::ReplyKind kind) {
  using K = device::ReplyKind;
  switch (kind) {
    case K::SettingsReply: return "settings";
    case K::StatisticsCleared: return "statistics_cleared";
    case K::StatisticsRecord: return "statistics_record";
    case K::KeepOnReleased: return "keep_on_released";
    case K::CloseRequest: return "close_request";
    case K::Other: break;
  }
  return "other";
}

// Builds one result: call the helpers in the wanted order, then take() once, which moves the list
// out.
class Families {
 public:
  // Chosen for plain numbers, an int such as "linked ? 1 : 0" included, because the conversion
  // from int to double ranks above the one to optional in the overload below.
  void gauge(const char* name, const char* help, double value) {
    add(name, help, MetricType::Gauge).push_back(sample(value));
  }
  // A gauge with no sample while `value` is empty: the family is still listed with its help.
  void gauge(const char* name, const char* help, const std::optional<double>& value) {
    std::vector<MetricSample>& samples = add(name, help, MetricType::Gauge);
    if (value) samples.push_back(sample(*value));
  }
  // A double holds whole numbers exactly up to 2^53; a count beyond that is rounded.
  void counter(const char* name, const char* help, uint64_t value) {
    add(name, help, MetricType::Counter).push_back(sample(static_cast<double>(value)));
  }
  // A counter per kind, every kind listed (also at 0), so that rates need no absent series.
  template <typename Kind, size_t N>
  void countersByKind(const char* name, const char* help, const std::array<uint64_t, N>& counts, const char* (*label)(Kind)) {
    std::vector<MetricSample>& samples = add(name, help, MetricType::Counter);
    // The position in counts is the numeric value of the kind: slot 0 gets the label of the kind
    // whose value is 0. The enum must therefore run from 0 without gaps, and whoever fills the
    // array must index it the same way.
    for (size_t i = 0; i < N; ++i) {
      MetricSample m = sample(static_cast<double>(counts[i]));
      m.labels.push_back({"kind", label(static_cast<Kind>(i))});
      samples.push_back(std::move(m));
    }
  }
  // An info metric: a gauge at 1 whose labels are the information; no sample while `present` is
  // false.
  void info(const char* name, const char* help, bool present, Labels labels) {
    std::vector<MetricSample>& samples = add(name, help, MetricType::Gauge);
    // Comes after add(), so that the family is listed even without a sample.
    if (!present) return;
    MetricSample m = sample(1);
    m.labels = std::move(labels);
    samples.push_back(std::move(m));
  }
  // A gauge per adapter that has the value, labelled with its census index and name.
  void perAdapter(const char* name, const char* help, const std::vector<GpuSample>& gpus,
                  std::optional<double> GpuSample::*value) {
    std::vector<MetricSample>& samples = add(name, help, MetricType::Gauge);
    // The limit applies to the position in gpus, not to the samples written: an adapter without
    // the value is skipped but still uses up its place.
    for (size_t i = 0; i < gpus.size() && i < KORVEL_METRICS_GPU_ADAPTERS; ++i) {
      // The member pointer says which reading to take, so one loop serves both utilization and
      // temperature. An empty reading gives no sample, since a 0 would look like a real
      // measurement.
      if (!(gpus[i].*value)) continue;
      MetricSample m = sample(*(gpus[i].*value));
      m.labels = {{"adapter", std::to_string(gpus[i].index)}, {"name", gpus[i].name}};
      samples.push_back(std::move(m));
    }
  }
  // One gauge per rule, its state as a number.
  void rules(const char* name, const char* help, RuleState lowLoad, RuleState hot) {
    std::vector<MetricSample>& samples = add(name, help, MetricType::Gauge);
    // The first element names std::pair because the type of the list is deduced from it; the bare
    // braces of the second have no type of their own.
    for (const auto& [rule, state] : {std::pair{"low_load", lowLoad}, {"overheating", hot}}) {
      // The enum's numeric value is what gets published, so RuleState must keep the 0, 1 and 2
      // that the help text in families() promises.
      MetricSample m = sample(static_cast<double>(state));
      m.labels.push_back({"rule", rule});
      samples.push_back(std::move(m));
    }
  }
  std::vector<MetricFamily> take() { return std::move(families_); }

 private:
  // Opens a family and returns its sample list. The reference points into families_ and holds only
  // until the next add(), which may move the vector's storage, so a helper must finish one family
  // before it opens another.
  std::vector<MetricSample>& add(const char* name, const char* help, MetricType type) {
    families_.push_back({name, help, type, {}});
    return families_.back().samples;
  }
  static MetricSample sample(double value) { return {{}, value}; }
  std::vector<MetricFamily> families_;
};

}  // namespace

std::vector<MetricFamily> families(const Snapshot& s) {
  Families f;
  f.info("korvel_build_info", "The program's version.", true, {{"version", s.version}});
  f.gauge("korvel_start_time_seconds", "When the program started, as a Unix time.", s.startTime);

  f.gauge("korvel_device_linked", "Whether a watchdog device is linked (1) or not (0).", s.linked ? 1 : 0);
  // A linked device whose firmware version is not known yet gets "unknown", because Prometheus
  // treats an empty label value as a missing label.
  f.info("korvel_device_info", "The linked watchdog device: its product string and firmware version.", s.linked,
         {{"product", s.product}, {"firmware", s.firmware.empty() ? "unknown" : s.firmware}});

  f.counter("korvel_heartbeats_total", "Heartbeats written to the watchdog device.", s.heartbeats);
  f.gauge("korvel_last_heartbeat_timestamp_seconds",
          "When the last Heartbeat was written, as a Unix time; 0 before the first.", s.lastHeartbeat);
  f.countersByKind("korvel_frames_written_total", "Frames written to the watchdog device, by kind.", s.framesWritten,
                   &frameLabel);
  f.countersByKind("korvel_reports_received_total", "Reports received from watchdog devices, by the reply they are.",
                   s.reportsReceived, &replyLabel);

  f.gauge("korvel_device_resets", "Resets the watchdog device has stored, as its statistics last listed them.",
          static_cast<double>(s.resets));
  // newestReset may be empty, which picks the optional overload: no sample then, rather than a
  // reset dated 1970.
  f.gauge("korvel_device_last_reset_timestamp_seconds",
          "When the newest stored reset happened, as a Unix time; no sample while none is listed.", s.newestReset);

  f.gauge("korvel_video_adapters", "Video adapters counted now; -1 when the system has no display adapter class.",
          static_cast<double>(s.adaptersNow));
  f.gauge("korvel_video_adapters_stored", "Video adapters stored as the reference count; 0 for none.",
          static_cast<double>(s.adaptersStored));

  f.gauge("korvel_countdown_running", "Whether the countdown to a forced reboot is running (1) or not (0).",
          s.countdownRunning ? 1 : 0);
  f.gauge("korvel_countdown_remaining_seconds", "Seconds until the countdown asks for the reboot; 0 when not running.",
          s.countdownLeft);
  f.counter("korvel_reboot_requests_total", "Forced reboots asked of the system.", s.rebootRequests);
  f.counter("korvel_reboot_refusals_total", "Forced reboots the system refused.", s.rebootRefusals);

  f.gauge("korvel_probe_rtt_seconds", "Round-trip time of the probe's last answered echo; no sample before one.",
          s.echoRoundTrip);
  f.counter("korvel_probe_echoes_total", "Echo requests the probe sent.", s.echoes);
  f.counter("korvel_probe_failures_total", "Echo requests of the probe that got no reply.", s.echoFailures);
  // The host name is its own switch: while it is empty the family has no sample.
  f.info("korvel_probe_target_info", "The host the probe pings; only with --metrics-probe-host.", !s.probeHost.empty(),
         {{"host", s.probeHost}});

  f.perAdapter("korvel_gpu_utilization_ratio", "Load of each video adapter that gives it, 0 to 1.", s.gpus,
               &GpuSample::utilization);
  f.perAdapter("korvel_gpu_temperature_celsius", "Temperature of each video adapter that gives it, in degrees Celsius.",
               s.gpus, &GpuSample::temperature);
  f.rules("korvel_gpu_rule_state", "The rig-health rules: 0 off, 1 on and waiting, 2 counting towards its action.",
          s.lowLoadRule, s.hotRule);
  return f.take();
}

}  // namespace metrics
