// The metrics follow the program as it runs with a simulated watchdog: the link and the device's
// replies, an unplug and a new link, an adapter loss with its countdown and reboot request, and
// the probe's echoes. Values are read back from the exposition, as a scraper sees them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "metrics/ModelFeed.h"
#include "support/BuiltModule.h"
#include "support/TextFormat.h"
#include "tests/link_sim/SimLink.h"

namespace metrics_test {
namespace {

constexpr const char* kDisplay = "pci-class-03";

// Reset times are the host's local time; the tests pin the zone so that they have one value.
class UtcZone {
 public:
  UtcZone() {
    if (const char* tz = std::getenv("TZ")) old_ = tz;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~UtcZone() {
    if (old_.empty())
      unsetenv("TZ");
    else
      setenv("TZ", old_.c_str(), 1);
    tzset();
  }

 private:
  std::string old_;
};

struct FeedRig {
  UtcZone zone;
  linksim::SimLink s;
  metrics::SharedSnapshot shared;
  double unixNow = 1734777000;
  bool nameProbeHost = false;
  metrics::ModelFeed feed;

  explicit FeedRig(bool allowProbeHost = false) : nameProbeHost(allowProbeHost), feed(shared, s.rig.loop, config()) {
    s.rig.useObserver(feed);
    s.rig.deviceClasses.classList = {{"Display controller", kDisplay, true}};
    setAdapters(2);
  }
  ~FeedRig() { feed.unfollow(); }

  metrics::ModelFeed::Config config() {
    metrics::ModelFeed::Config c;
    c.nameProbeHost = nameProbeHost;
    c.unixNow = [this] { return unixNow; };
    // What no event reports (a link, an adapter count) is read on the next refresh: after 1 ms of
    // virtual time here.
    c.refreshMs = 1;
    return c;
  }
  void setAdapters(int n) {
    std::vector<platform::DeviceInfo> list;
    for (int i = 1; i <= n; ++i) list.push_back({"Adapter " + std::to_string(i), "PCI adapter"});
    s.rig.deviceClasses.devices[kDisplay] = list;
  }
  void start() {
    s.start();
    feed.follow(s.form(), *s.rig.program().Tool());
  }
  Exposition read() {
    Exposition e = parseExposition(builtModule().exposition(shared.copy()));
    EXPECT_EQ(e.errors, std::vector<std::string>{});
    return e;
  }
  double value(const std::string& name, const std::map<std::string, std::string>& labels = {}) {
    const std::optional<double> v = read().value(name, labels);
    EXPECT_TRUE(v.has_value()) << name;
    return v.value_or(-12345);
  }
  size_t samples(const std::string& name) {
    const Exposition e = read();
    const Family* f = e.family(name);
    return f ? f->samples.size() : 0;
  }
};

const std::map<std::string, std::string> kDevice{{"product", "HID KORVEL"}, {"firmware", "12"}};
// The newest of linksim::kResets, 1 January 2025 00:05, in UTC.
constexpr double kNewestReset = 1735689900;

TEST(MetricsFollowTheProgram, LinkRepliesUnplugAndRelink) {
  FeedRig r;
  const std::string path = r.s.bus.plugWatchdog(r.s.makeWatchdog());
  r.start();
  EXPECT_EQ(r.value("korvel_device_linked"), 1);
  EXPECT_EQ(r.value("korvel_video_adapters"), 2);
  EXPECT_EQ(r.value("korvel_heartbeats_total"), 0);
  EXPECT_EQ(r.value("korvel_last_heartbeat_timestamp_seconds"), 0);

  // The first tick asks and feeds; the replies give the firmware and the stored resets.
  r.s.rig.loop.advance(10);
  ASSERT_TRUE(r.s.settle(path));
  EXPECT_EQ(r.value("korvel_device_info", kDevice), 1);
  EXPECT_EQ(r.value("korvel_heartbeats_total"), 1);
  EXPECT_EQ(r.value("korvel_last_heartbeat_timestamp_seconds"), 1734777000);
  EXPECT_EQ(r.value("korvel_frames_written_total", {{"kind", "read_settings"}}), 1);
  EXPECT_EQ(r.value("korvel_frames_written_total", {{"kind", "read_statistics"}}), 1);
  EXPECT_EQ(r.value("korvel_frames_written_total", {{"kind", "beep_on"}}), 1);  // the settings reply ticked the box
  EXPECT_EQ(r.value("korvel_reports_received_total", {{"kind", "settings"}}), 1);
  EXPECT_EQ(r.value("korvel_reports_received_total", {{"kind", "statistics_record"}}), 3);
  EXPECT_EQ(r.value("korvel_reports_received_total", {{"kind", "other"}}), 1);  // the test's settle marker
  EXPECT_EQ(r.value("korvel_device_resets"), 3);
  EXPECT_EQ(r.value("korvel_device_last_reset_timestamp_seconds"), kNewestReset);

  r.unixNow += 2;
  r.s.rig.loop.advance(2000);
  EXPECT_EQ(r.value("korvel_heartbeats_total"), 5);
  EXPECT_EQ(r.value("korvel_frames_written_total", {{"kind", "heartbeat"}}), 5);
  EXPECT_EQ(r.value("korvel_last_heartbeat_timestamp_seconds"), 1734777002);

  // Unplugged: no device, nothing listed, and no Heartbeat goes out any more.
  r.s.bus.unplug(path);
  r.s.runPass();
  r.s.rig.loop.advance(2000);
  EXPECT_EQ(r.value("korvel_device_linked"), 0);
  EXPECT_EQ(r.samples("korvel_device_info"), 0u);
  EXPECT_EQ(r.value("korvel_device_resets"), 0);
  EXPECT_EQ(r.samples("korvel_device_last_reset_timestamp_seconds"), 0u);
  EXPECT_EQ(r.value("korvel_heartbeats_total"), 5);

  // Another device plugged: its own firmware (no series of the old one stays), its resets once.
  sim::SimWatchdog::Config other;
  other.firmwareVersion = 7;
  other.resets = linksim::kResets;
  other.clock = [&r] { return r.s.rig.loop.nowMs(); };
  const std::string again = r.s.bus.plugWatchdog(std::make_shared<sim::SimWatchdog>(std::move(other)));
  r.s.runPass();
  r.s.rig.loop.advance(1);
  EXPECT_EQ(r.value("korvel_device_linked"), 1);
  r.s.rig.loop.advance(10);
  ASSERT_TRUE(r.s.settle(again));
  EXPECT_EQ(r.value("korvel_device_info", {{"product", "HID KORVEL"}, {"firmware", "7"}}), 1);
  EXPECT_EQ(r.samples("korvel_device_info"), 1u);
  EXPECT_EQ(r.value("korvel_device_resets"), 3);
  EXPECT_EQ(r.value("korvel_device_last_reset_timestamp_seconds"), kNewestReset);
  EXPECT_EQ(r.value("korvel_reports_received_total", {{"kind", "statistics_record"}}), 6);
  EXPECT_EQ(r.value("korvel_heartbeats_total"), 6);
}

TEST(MetricsFollowTheProgram, ClearedStatisticsLeaveNoResetBehind) {
  FeedRig r;
  const std::string path = r.s.bus.plugWatchdog(r.s.makeWatchdog());
  r.start();
  r.s.rig.loop.advance(10);
  ASSERT_TRUE(r.s.settle(path));
  ASSERT_EQ(r.value("korvel_device_resets"), 3);
  r.s.rig.desktop.onMessageBox = [](const platform::MessageBoxRequest&) { return platform::BoxAnswer::Yes; };
  r.s.form().BitBtn2.userClick();
  ASSERT_TRUE(r.s.settle(path));
  EXPECT_EQ(r.value("korvel_frames_written_total", {{"kind", "clear_statistics"}}), 1);
  EXPECT_EQ(r.value("korvel_reports_received_total", {{"kind", "statistics_cleared"}}), 1);
  EXPECT_EQ(r.value("korvel_device_resets"), 0);
  EXPECT_EQ(r.samples("korvel_device_last_reset_timestamp_seconds"), 0u);
  // Asked again, the device has nothing to list.
  r.s.form().OutlookStatistics.userClick();
  r.s.rig.loop.advance(500);
  ASSERT_TRUE(r.s.settle(path));
  EXPECT_EQ(r.value("korvel_device_resets"), 0);
  EXPECT_EQ(r.samples("korvel_device_last_reset_timestamp_seconds"), 0u);
}

class CountdownAnswer : public ::testing::TestWithParam<bool> {};

TEST_P(CountdownAnswer, AnAdapterLossCountsDownAndTheRebootRequestIsCounted) {
  const bool accepted = GetParam();
  FeedRig r;
  r.s.bus.plugWatchdog(r.s.makeWatchdog());
  r.start();
  r.s.rig.reboot.accept = accepted;
  // The watch on with two adapters stored, "перезагрузка через 2 минуты".
  r.s.form().CheckBox5.setChecked(true);
  r.s.form().SavedCardCount = 2;
  r.s.form().ComboBox3.userSelect(1);
  r.s.rig.loop.advance(1);
  EXPECT_EQ(r.value("korvel_video_adapters_stored"), 2);
  EXPECT_EQ(r.value("korvel_countdown_running"), 0);

  // One adapter goes; the device notice (a mouse arrives at the same time) opens the countdown.
  r.setAdapters(1);
  r.s.bus.plugMouse();
  r.s.runPass();
  r.s.rig.loop.advance(1);
  EXPECT_EQ(r.value("korvel_video_adapters"), 1);
  EXPECT_EQ(r.value("korvel_countdown_running"), 1);
  // 120 ticks of 500 ms; the reboot is asked for two ticks before the end.
  EXPECT_EQ(r.value("korvel_countdown_remaining_seconds"), 59);
  r.s.rig.loop.advance(5000);
  EXPECT_EQ(r.value("korvel_countdown_remaining_seconds"), 54);
  EXPECT_EQ(r.value("korvel_reboot_requests_total"), 0);

  r.s.rig.loop.advance(54000);
  EXPECT_EQ(r.s.rig.reboot.requests, 1);
  EXPECT_EQ(r.value("korvel_reboot_requests_total"), 1);
  EXPECT_EQ(r.value("korvel_reboot_refusals_total"), accepted ? 0 : 1);
  EXPECT_EQ(r.value("korvel_countdown_running"), 0);
  EXPECT_EQ(r.value("korvel_countdown_remaining_seconds"), 0);
}

INSTANTIATE_TEST_SUITE_P(Reboot, CountdownAnswer, ::testing::Values(true, false),
                         [](const auto& p) { return p.param ? "Accepted" : "Refused"; });

class ProbeHostFlag : public ::testing::TestWithParam<bool> {};

TEST_P(ProbeHostFlag, EchoesGiveTheRoundTripAndFailuresAndTheHostOnlyWhenAllowed) {
  const bool allowed = GetParam();
  FeedRig r(allowed);
  r.start();
  r.s.rig.echo.results = {{platform::EchoStatus::EchoReply, 12, ""},
                          {platform::EchoStatus::Timeout, 999, ""},
                          {platform::EchoStatus::Unreachable, 3, ""},
                          {platform::EchoStatus::EchoReply, 40, ""}};
  r.s.form().ComboBox1.userSelect(1);
  const std::string host = r.s.form().ComboBox1.text();
  r.s.rig.loop.advance(3000);
  EXPECT_EQ(r.value("korvel_probe_echoes_total"), 2);
  EXPECT_EQ(r.value("korvel_probe_failures_total"), 1);
  EXPECT_EQ(r.value("korvel_probe_rtt_seconds"), 0.012);  // the last answered one
  r.s.rig.loop.advance(3000);
  EXPECT_EQ(r.value("korvel_probe_echoes_total"), 4);
  EXPECT_EQ(r.value("korvel_probe_failures_total"), 2);
  EXPECT_EQ(r.value("korvel_probe_rtt_seconds"), 0.04);

  const std::string text = builtModule().exposition(r.shared.copy());
  EXPECT_EQ(text.find(host) != std::string::npos, allowed);
  if (allowed) {
    EXPECT_EQ(r.value("korvel_probe_target_info", {{"host", host}}), 1);
  }
  // Off again: no host is named, allowed or not.
  r.s.form().ComboBox1.userSelect(0);
  r.s.rig.loop.advance(1);
  EXPECT_EQ(r.samples("korvel_probe_target_info"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Flag, ProbeHostFlag, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Allowed" : "NotAllowed"; });

TEST(ResetTime, DatesTheDeviceCannotHaveStoredHaveNoTime) {
  const UtcZone zone;
  EXPECT_EQ(metrics::resetTime(25, 1, 1, 0, 5), kNewestReset);
  EXPECT_EQ(metrics::resetTime(24, 2, 29, 12, 0), 1709208000);  // a leap day
  const int kBad[][5] = {{24, 0, 1, 0, 0}, {24, 13, 1, 0, 0}, {24, 4, 31, 0, 0}, {23, 2, 29, 0, 0},
                         {24, 1, 0, 0, 0},  {24, 1, 1, 24, 0}, {24, 1, 1, 0, 60}, {-1, 1, 1, 0, 0}, {256, 1, 1, 0, 0}};
  for (const auto& d : kBad)
    EXPECT_FALSE(metrics::resetTime(d[0], d[1], d[2], d[3], d[4])) << d[0] << "-" << d[1] << "-" << d[2] << " " << d[3]
                                                                    << ":" << d[4];
}

}  // namespace
}  // namespace metrics_test
