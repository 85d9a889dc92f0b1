/*
 * Turns a Snapshot into the C struct and back, field by field. lend() copies no text, only
 * pointers to it, so the Snapshot must outlive the call that receives the struct. copyOf() builds
 * strings of its own, so its result may be kept after that call. Optionals cross as a flag and a
 * value, the adapters as a count and a fixed array. A new field needs a line in both functions, or
 * it silently arrives as its default.
 */
#pragma once
// The snapshot across the module's boundary: the program lends its copy as the plain struct, the
// module makes its own copy of that. Both sides compile these from this one header.
#include <algorithm>

#include "metrics/ModuleAbi.h"
#include "metrics/Snapshot.h"

namespace metrics {

// The loops below run to the std::array's size and index the C array with it: unequal sizes would
// overrun it or drop kinds.
static_assert(KORVEL_METRICS_FRAME_KINDS == device::kFrameKinds);
static_assert(KORVEL_METRICS_REPLY_KINDS == device::kReplyKinds);

// Points into `s`: valid while `s` lives unchanged.
inline korvel_metrics_snapshot lend(const Snapshot& s) {
  // Zeroed first, so the adapter entries past gpu_count hold null names and cleared flags.
  korvel_metrics_snapshot c{};
  c.version = s.version.c_str();
  c.start_time = s.startTime;
  c.linked = s.linked;
  c.product = s.product.c_str();
  c.firmware = s.firmware.c_str();
  c.heartbeats = s.heartbeats;
  c.last_heartbeat = s.lastHeartbeat;
  for (size_t i = 0; i < s.framesWritten.size(); ++i) c.frames_written[i] = s.framesWritten[i];
  for (size_t i = 0; i < s.reportsReceived.size(); ++i) c.reports_received[i] = s.reportsReceived[i];
  c.resets = s.resets;
  c.has_newest_reset = s.newestReset.has_value();
  c.newest_reset = s.newestReset.value_or(0);
  c.adapters_now = s.adaptersNow;
  c.adapters_stored = s.adaptersStored;
  c.countdown_running = s.countdownRunning;
  c.countdown_left = s.countdownLeft;
  c.reboot_requests = s.rebootRequests;
  c.reboot_refusals = s.rebootRefusals;
  c.has_echo_round_trip = s.echoRoundTrip.has_value();
  c.echo_round_trip = s.echoRoundTrip.value_or(0);
  c.echoes = s.echoes;
  c.echo_failures = s.echoFailures;
  c.probe_host = s.probeHost.c_str();
  // Limited before the cast: with 20 adapters the first 16 cross and the last four are left out.
  c.gpu_count = static_cast<int>(std::min<size_t>(s.gpus.size(), KORVEL_METRICS_GPU_ADAPTERS));
  for (int i = 0; i < c.gpu_count; ++i) {
    // A reference, not a copy: the name's pointer must still hold after this pass of the loop.
    const GpuSample& g = s.gpus[static_cast<size_t>(i)];
    c.gpus[i] = {g.index, g.name.c_str(), g.utilization.has_value(), g.utilization.value_or(0),
                 g.temperature.has_value(), g.temperature.value_or(0)};
  }
  c.low_load_rule = static_cast<int>(s.lowLoadRule);
  c.hot_rule = static_cast<int>(s.hotRule);
  return c;
}

inline Snapshot copyOf(const korvel_metrics_snapshot& c) {
  // Building a std::string from a null pointer is undefined, so null becomes empty text.
  const auto text = [](const char* p) { return p ? std::string(p) : std::string(); };
  Snapshot s;
  s.version = text(c.version);
  s.startTime = c.start_time;
  s.linked = c.linked != 0;
  s.product = text(c.product);
  s.firmware = text(c.firmware);
  s.heartbeats = c.heartbeats;
  s.lastHeartbeat = c.last_heartbeat;
  for (size_t i = 0; i < s.framesWritten.size(); ++i) s.framesWritten[i] = c.frames_written[i];
  for (size_t i = 0; i < s.reportsReceived.size(); ++i) s.reportsReceived[i] = c.reports_received[i];
  s.resets = c.resets;
  // The flag decides, not the value: an absent reset arrives as 0 and must not become a reset in
  // 1970.
  if (c.has_newest_reset) s.newestReset = c.newest_reset;
  s.adaptersNow = c.adapters_now;
  s.adaptersStored = c.adapters_stored;
  s.countdownRunning = c.countdown_running != 0;
  s.countdownLeft = c.countdown_left;
  s.rebootRequests = c.reboot_requests;
  s.rebootRefusals = c.reboot_refusals;
  if (c.has_echo_round_trip) s.echoRoundTrip = c.echo_round_trip;
  s.echoes = c.echoes;
  s.echoFailures = c.echo_failures;
  s.probeHost = text(c.probe_host);
  // The count is bounded here too: 20 would read 16 entries, a negative one none.
  for (int i = 0; i < c.gpu_count && i < KORVEL_METRICS_GPU_ADAPTERS; ++i) {
    GpuSample g;
    g.index = c.gpus[i].index;
    g.name = text(c.gpus[i].name);
    if (c.gpus[i].has_utilization) g.utilization = c.gpus[i].utilization;
    if (c.gpus[i].has_temperature) g.temperature = c.gpus[i].temperature;
    s.gpus.push_back(std::move(g));
  }
  // A number outside the enum, such as 3, becomes Off.
  const auto rule = [](int state) { return state == 1 || state == 2 ? static_cast<RuleState>(state) : RuleState::Off; };
  s.lowLoadRule = rule(c.low_load_rule);
  s.hotRule = rule(c.hot_rule);
  return s;
}

}  // namespace metrics
