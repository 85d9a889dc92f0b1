// The exposition as a scraper reads it: the text format's grammar, every metric with its type and
// help, label values escaped, and nothing that names the machine or its files.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "metrics/Families.h"
#include "metrics/Listener.h"
#include "metrics/TextExposition.h"
#include "support/BuiltModule.h"
#include "support/Loopback.h"
#include "support/TextFormat.h"

namespace metrics_test {
namespace {

struct Expected {
  const char* name;
  const char* type;
};
const Expected kFamilies[] = {
    {"korvel_build_info", "gauge"},
    {"korvel_start_time_seconds", "gauge"},
    {"korvel_device_linked", "gauge"},
    {"korvel_device_info", "gauge"},
    {"korvel_heartbeats_total", "counter"},
    {"korvel_last_heartbeat_timestamp_seconds", "gauge"},
    {"korvel_frames_written_total", "counter"},
    {"korvel_reports_received_total", "counter"},
    {"korvel_device_resets", "gauge"},
    {"korvel_device_last_reset_timestamp_seconds", "gauge"},
    {"korvel_video_adapters", "gauge"},
    {"korvel_video_adapters_stored", "gauge"},
    {"korvel_countdown_running", "gauge"},
    {"korvel_countdown_remaining_seconds", "gauge"},
    {"korvel_reboot_requests_total", "counter"},
    {"korvel_reboot_refusals_total", "counter"},
    {"korvel_probe_rtt_seconds", "gauge"},
    {"korvel_probe_echoes_total", "counter"},
    {"korvel_probe_failures_total", "counter"},
    {"korvel_probe_target_info", "gauge"},
    {"korvel_gpu_utilization_ratio", "gauge"},
    {"korvel_gpu_temperature_celsius", "gauge"},
    {"korvel_gpu_rule_state", "gauge"},
};

metrics::Snapshot fullSnapshot() {
  metrics::Snapshot s;
  s.version = "3.5.1.0";
  s.startTime = 1734770000.25;
  s.linked = true;
  s.product = "HID KORVEL";
  s.firmware = "12";
  s.heartbeats = 7;
  s.lastHeartbeat = 1734770003.5;
  s.framesWritten[static_cast<size_t>(device::FrameKind::Heartbeat)] = 7;
  s.reportsReceived[static_cast<size_t>(device::ReplyKind::StatisticsRecord)] = 3;
  s.resets = 3;
  s.newestReset = 1735689900;
  s.adaptersNow = -1;
  s.adaptersStored = 2;
  s.countdownRunning = true;
  s.countdownLeft = 59.5;
  s.rebootRequests = 1;
  s.rebootRefusals = 1;
  s.echoRoundTrip = 0.012;
  s.echoes = 4;
  s.echoFailures = 2;
  s.probeHost = "odd \"host\" \\ with\nbreak";
  s.gpus = {{0, "Navi 21 \"XT\"", 0.97, 71}, {1, "UHD 630", std::nullopt, std::nullopt}, {2, "RTX", 0.5, std::nullopt}};
  s.lowLoadRule = metrics::RuleState::Counting;
  s.hotRule = metrics::RuleState::Waiting;
  return s;
}

TEST(Exposition, EveryMetricIsThereWithItsTypeAndHelpAndTheTextKeepsTheGrammar) {
  for (const bool full : {true, false}) {
    SCOPED_TRACE(full ? "every value set" : "a snapshot as the program starts");
    const Exposition e = parseExposition(builtModule().exposition(full ? fullSnapshot() : metrics::Snapshot{}));
    EXPECT_EQ(e.errors, std::vector<std::string>{});
    for (const Expected& x : kFamilies) {
      const Family* f = e.family(x.name);
      ASSERT_NE(f, nullptr) << x.name;
      EXPECT_EQ(f->type, x.type) << x.name;
      EXPECT_FALSE(f->help.empty()) << x.name;
    }
    EXPECT_EQ(e.families.size(), std::size(kFamilies));
  }
}

TEST(Exposition, ValuesAndLabelsReadBackAsTheyWere) {
  const Exposition e = parseExposition(builtModule().exposition(fullSnapshot()));
  ASSERT_EQ(e.errors, std::vector<std::string>{});
  EXPECT_EQ(e.value("korvel_device_info", {{"product", "HID KORVEL"}, {"firmware", "12"}}), 1);
  EXPECT_EQ(e.value("korvel_build_info", {{"version", "3.5.1.0"}}), 1);
  EXPECT_EQ(e.value("korvel_start_time_seconds"), 1734770000.25);
  EXPECT_EQ(e.value("korvel_last_heartbeat_timestamp_seconds"), 1734770003.5);
  EXPECT_EQ(e.value("korvel_frames_written_total", {{"kind", "heartbeat"}}), 7);
  EXPECT_EQ(e.value("korvel_frames_written_total", {{"kind", "set_countdown"}}), 0);
  EXPECT_EQ(e.value("korvel_reports_received_total", {{"kind", "statistics_record"}}), 3);
  EXPECT_EQ(e.value("korvel_device_last_reset_timestamp_seconds"), 1735689900);
  EXPECT_EQ(e.value("korvel_video_adapters"), -1);
  EXPECT_EQ(e.value("korvel_countdown_remaining_seconds"), 59.5);
  EXPECT_EQ(e.value("korvel_probe_rtt_seconds"), 0.012);
  // A label value with quotes, a backslash and a line break comes back whole.
  EXPECT_EQ(e.value("korvel_probe_target_info", {{"host", fullSnapshot().probeHost}}), 1);
  // Every kind of frame and reply has its series, so that a rate needs no absent one.
  EXPECT_EQ(e.family("korvel_frames_written_total")->samples.size(), size_t{device::kFrameKinds});
  EXPECT_EQ(e.family("korvel_reports_received_total")->samples.size(), size_t{device::kReplyKinds});
}

// Where prometheus-cpp is not built (korvel.exe) the program writes the text itself: byte for
// byte what the module writes, whatever the numbers, the labels and the locale.
TEST(Exposition, TheProgramsOwnWriterWritesWhatTheModuleWrites) {
  metrics::Snapshot awkward = fullSnapshot();
  awkward.startTime = 1735123456.789;
  awkward.lastHeartbeat = 0.1 + 0.2;
  awkward.echoRoundTrip = 1e-7;
  awkward.countdownLeft = 1e21;
  awkward.heartbeats = (uint64_t{1} << 53) + 1;
  awkward.echoFailures = UINT64_MAX;
  awkward.product = "Прибор \\ \"в\" кавычках\n";
  awkward.gpus = {{0, "", 1.0 / 3, -40.5}, {15, "GPU\\15", 0, 123456789.125}, {16, "beyond the bound", 1, 1}};
  metrics::Snapshot odd = metrics::Snapshot{};
  odd.countdownLeft = std::nan("");
  odd.echoRoundTrip = INFINITY;
  odd.lastHeartbeat = -INFINITY;
  struct Case {
    const char* name;
    metrics::Snapshot snapshot;
  };
  const Case kCases[] = {{"every value set", fullSnapshot()},
                         {"as the program starts", metrics::Snapshot{}},
                         {"awkward numbers and labels", awkward},
                         {"no numbers", odd}};
  for (const char* locale : {"C", "ru_RU.UTF-8"}) {
    const bool set = std::setlocale(LC_ALL, locale) != nullptr;
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + " in the locale " + (set ? locale : "C"));
      EXPECT_EQ(metrics::textExposition(metrics::families(c.snapshot)), builtModule().exposition(c.snapshot));
    }
  }
  std::setlocale(LC_ALL, "C");
}

// Each adapter's readings under its census index and name; an adapter without a value has no
// sample of it, and the adapters beyond the bound none at all.
TEST(Exposition, AdaptersReadingsAndTheRulesState) {
  const Exposition e = parseExposition(builtModule().exposition(fullSnapshot()));
  ASSERT_EQ(e.errors, std::vector<std::string>{});
  EXPECT_EQ(e.value("korvel_gpu_utilization_ratio", {{"adapter", "0"}, {"name", "Navi 21 \"XT\""}}), 0.97);
  EXPECT_EQ(e.value("korvel_gpu_temperature_celsius", {{"adapter", "0"}, {"name", "Navi 21 \"XT\""}}), 71);
  EXPECT_EQ(e.value("korvel_gpu_utilization_ratio", {{"adapter", "2"}, {"name", "RTX"}}), 0.5);
  EXPECT_EQ(e.family("korvel_gpu_utilization_ratio")->samples.size(), 2u);
  EXPECT_EQ(e.family("korvel_gpu_temperature_celsius")->samples.size(), 1u);
  EXPECT_EQ(e.value("korvel_gpu_rule_state", {{"rule", "low_load"}}), 2);
  EXPECT_EQ(e.value("korvel_gpu_rule_state", {{"rule", "overheating"}}), 1);

  metrics::Snapshot many;
  for (int i = 0; i < 40; ++i) many.gpus.push_back({i, "card", 0.1, 50});
  const Exposition bounded = parseExposition(builtModule().exposition(many));
  EXPECT_EQ(bounded.family("korvel_gpu_utilization_ratio")->samples.size(), size_t{KORVEL_METRICS_GPU_ADAPTERS});
}

TEST(Exposition, WhatIsNotKnownHasNoSampleButItsFamilyStays) {
  const Exposition e = parseExposition(builtModule().exposition(metrics::Snapshot{}));
  for (const char* name : {"korvel_device_info", "korvel_device_last_reset_timestamp_seconds", "korvel_probe_rtt_seconds",
                           "korvel_probe_target_info"}) {
    ASSERT_NE(e.family(name), nullptr) << name;
    EXPECT_TRUE(e.family(name)->samples.empty()) << name;
  }
  EXPECT_EQ(e.value("korvel_device_linked"), 0);
  EXPECT_EQ(e.value("korvel_last_heartbeat_timestamp_seconds"), 0);
}

TEST(Exposition, TheReaderCatchesWhatAScraperRefuses) {
  // The grammar check is only worth something if it fails on broken text.
  const std::pair<const char*, const char*> kBroken[] = {
      {"# TYPE a gauge\na 1", "no final line break"},
      {"a 1\n", "no TYPE and HELP"},
      {"# HELP a x\n# TYPE a gauge\n# TYPE a gauge\na 1\n", "TYPE twice"},
      {"# HELP a x\n# TYPE a gauge\na{b=\"c} 1\n", "unclosed label value"},
      {"# HELP a x\n# TYPE a gauge\na{b=\"\\t\"} 1\n", "bad escape"},
      {"# HELP a x\n# TYPE a gauge\na one\n", "value no number"},
      {"# HELP a x\n# TYPE a gauge\n# HELP b x\n# TYPE b gauge\na 1\nb 1\na 2\n", "samples apart"},
      {"# HELP a x\n# TYPE a meter\na 1\n", "unknown type"},
      {"# HELP 1a x\n# TYPE 1a gauge\n1a 1\n", "name starts with a digit"},
  };
  for (const auto& [text, why] : kBroken) EXPECT_FALSE(parseExposition(text).errors.empty()) << why;
}

TEST(Exposition, AScrapeOverHttpParsesWithTheListenersOwnMetricsToo) {
  metrics::SharedSnapshot shared;
  shared.update([](metrics::Snapshot& s) { s = fullSnapshot(); });
  std::string error;
  const auto listener = metrics::Listener::start(builtModule(), {"127.0.0.1", 0, false}, shared, error);
  ASSERT_NE(listener, nullptr) << error;
  const std::string body = scrape(listener->port());
  const Exposition e = parseExposition(body);
  EXPECT_EQ(e.errors, std::vector<std::string>{});
  for (const Expected& x : kFamilies) EXPECT_NE(e.family(x.name), nullptr) << x.name;
  EXPECT_EQ(e.value("korvel_heartbeats_total"), 7);
}

}  // namespace
}  // namespace metrics_test
