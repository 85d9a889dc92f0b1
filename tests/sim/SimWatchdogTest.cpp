// The firmware model: every frame the program sends, and the device's replies byte for byte.
#include <gtest/gtest.h>

#include <atomic>

#include "device/Frames.h"
#include "sim/SimWatchdog.h"

namespace {

using sim::FrameKind;
using sim::SimWatchdog;
using sim::StoredReset;
using Bytes = std::vector<uint8_t>;

// A 65-byte input report: report ID 0, then the payload, then zeros.
Bytes inputReport(std::initializer_list<uint8_t> payload) {
  Bytes r(65, 0);
  std::copy(payload.begin(), payload.end(), r.begin() + 1);
  return r;
}

// Sends frames as the program does: through WriteFrame, over the device's 65-byte report.
class SimWatchdogTest : public ::testing::Test, public device::FrameTarget {
 protected:
  // A device with the countdown index `countdown` and the stored `resets`; beep off, firmware 12.
  void make(int countdown, std::vector<StoredReset> resets = {}, bool beep = false) {
    SimWatchdog::Config config;
    config.countdownIndex = countdown;
    config.resets = std::move(resets);
    config.beep = beep;
    config.clock = [this] { return now.load(); };
    dog = std::make_unique<SimWatchdog>(std::move(config));
    dog->setSender([this](const Bytes& r) { sent.push_back(r); });
  }
  void SetUp() override { make(2); }
  void send(const std::vector<uint8_t>& frame) { writer.WriteFrame(*this, frame); }
  void heartbeat(const platform::LocalDateTime& t, bool keepOn = false) { send(device::frame::Heartbeat(keepOn, t)); }

  uint16_t outputReportLength() override { return SimWatchdog::kCaps.outputReportByteLength; }
  void writeReport(const uint8_t* data, size_t length) override { dog->receive(data, length); }

  std::atomic<int64_t> now{0};
  device::FrameWriter writer;
  std::unique_ptr<SimWatchdog> dog;
  std::vector<Bytes> sent;
};

TEST_F(SimWatchdogTest, SettingsReplyCarriesBeepCountdownAndFirmware) {
  make(3, {}, true);
  send(device::frame::ReadSettings);
  EXPECT_EQ(sent, std::vector<Bytes>{inputReport({0, 90, 95, 90, 1, 3, 12})});
}

TEST_F(SimWatchdogTest, SettingsFollowTheCommands) {
  send(device::frame::BeepOn);
  send(device::frame::SetCountdown(9));
  send(device::frame::SetCountdown(10));  // outside 0..9: ignored
  send(device::frame::ReadSettings);
  send(device::frame::BeepOff);
  send(device::frame::SetCountdown(0));
  send(device::frame::ReadSettings);
  EXPECT_EQ(sent, (std::vector<Bytes>{inputReport({0, 90, 95, 90, 1, 9, 12}), inputReport({0, 90, 95, 90, 0, 0, 12})}));
}

TEST_F(SimWatchdogTest, OneStatisticsRecordPerStoredResetAndClearingConfirms) {
  make(2, {{2024, 3, 5, 7, 9}, {2025, 1, 1, 0, 5}});
  send(device::frame::ReadStatistics);
  EXPECT_EQ(sent, (std::vector<Bytes>{inputReport({0, 100, 105, 100, 0, 24, 3, 5, 7, 9}),
                                      inputReport({0, 100, 105, 100, 0, 25, 1, 1, 0, 5})}));
  sent.clear();
  send(device::frame::ClearStatistics);
  EXPECT_EQ(sent, std::vector<Bytes>{inputReport({0, 80, 85, 80})});
  sent.clear();
  send(device::frame::ReadStatistics);
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(dog->resets().empty());
}

TEST_F(SimWatchdogTest, RepliesSentOnItsOwn) {
  heartbeat({2024, 12, 21, 10, 30}, true);
  EXPECT_TRUE(dog->keepOn());
  dog->releaseKeepOn();
  EXPECT_FALSE(dog->keepOn());
  dog->requestClose();
  EXPECT_EQ(sent, (std::vector<Bytes>{inputReport({0, 165, 80, 165}), inputReport({0, 95, 80, 95})}));
}

TEST_F(SimWatchdogTest, ExpiredCountdownRecordsAResetAtTheDevicesTime) {
  make(0);  // 1 minute
  std::vector<StoredReset> seen;
  dog->setOnReset([&](const StoredReset& t) { seen.push_back(t); });
  heartbeat({2024, 12, 31, 23, 59});
  now = 59'999;
  dog->poll();
  EXPECT_TRUE(dog->resets().empty());
  now = 60'000;
  dog->poll();
  const std::vector<StoredReset> expected{{2025, 1, 1, 0, 0}};
  EXPECT_EQ(dog->resets(), expected);
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(dog->countdownRunning());  // one reset, then it waits for the next heartbeat
  now = 600'000;
  dog->poll();
  EXPECT_EQ(dog->resets().size(), 1u);
  send(device::frame::ReadStatistics);
  EXPECT_EQ(sent, std::vector<Bytes>{inputReport({0, 100, 105, 100, 0, 25, 1, 1, 0, 0})});
}

TEST_F(SimWatchdogTest, EachHeartbeatRestartsTheCountdown) {
  make(1);  // 2 minutes
  heartbeat({2024, 6, 1, 12, 0});
  now = 100'000;
  heartbeat({2024, 6, 1, 12, 1});
  now = 219'999;
  dog->poll();
  EXPECT_TRUE(dog->resets().empty());
  now = 220'000;
  heartbeat({2024, 6, 1, 12, 3});  // too late: the reset came first
  EXPECT_EQ(dog->resets(), (std::vector<StoredReset>{{2024, 6, 1, 12, 3}}));
  EXPECT_TRUE(dog->countdownRunning());
}

// What a waiter for the countdown's end needs: how long is left, and a call whenever a frame
// brings the end closer, none when a frame puts it off or stops it.
TEST_F(SimWatchdogTest, TellsWhenTheCountdownEndsAndWhenAFrameBringsItCloser) {
  make(4);  // 5 minutes
  int sooner = 0;
  dog->setOnCountdownSooner([&] { ++sooner; });
  EXPECT_EQ(dog->msUntilCountdownEnds(), std::nullopt);
  now = 1'000;
  heartbeat({2024, 6, 1, 12, 0});  // starts it
  EXPECT_EQ(sooner, 1);
  EXPECT_EQ(dog->msUntilCountdownEnds(), 300'000);
  now = 2'000;
  heartbeat({2024, 6, 1, 12, 0});  // puts it off
  send(device::frame::SetCountdown(9));
  send(device::frame::ReadSettings);
  EXPECT_EQ(sooner, 1);
  EXPECT_EQ(dog->msUntilCountdownEnds(), 600'000);
  send(device::frame::SetCountdown(0));  // from 10 minutes to 1
  EXPECT_EQ(sooner, 2);
  now = 61'999;
  EXPECT_EQ(dog->msUntilCountdownEnds(), 1);
  now = 70'000;
  EXPECT_EQ(dog->msUntilCountdownEnds(), 0);  // over: poll() records it
  dog->poll();
  EXPECT_EQ(dog->msUntilCountdownEnds(), std::nullopt);
  heartbeat({2024, 6, 1, 12, 0});
  send(device::frame::DisableWatchdog);
  EXPECT_EQ(sooner, 3);
  EXPECT_EQ(dog->msUntilCountdownEnds(), std::nullopt);
}

TEST_F(SimWatchdogTest, DisableWatchdogAndShutdownNoticeStopTheCountdown) {
  make(0);
  for (const auto& stopFrame : {device::frame::DisableWatchdog, device::frame::ShutdownNotice}) {
    now = 0;
    heartbeat({2024, 6, 1, 12, 0});
    send(stopFrame);
    EXPECT_FALSE(dog->countdownRunning());
    now = 3'600'000;
    dog->poll();
  }
  EXPECT_TRUE(dog->resets().empty());
  EXPECT_EQ(dog->shutdownNotices(), 1);
}

TEST_F(SimWatchdogTest, TakesEveryFrameOfTheProgram) {
  heartbeat({2000, 1, 1, 0, 0});  // all zero but the month and day: still a heartbeat
  send(device::frame::ShutdownNotice);
  send(device::frame::TestOutput(80));
  send(device::frame::TestOutput(135));
  send(device::frame::DisableWatchdog);
  send({1, 2, 3});
  std::vector<FrameKind> kinds;
  for (const auto& f : dog->received()) kinds.push_back(f.kind);
  EXPECT_EQ(kinds, (std::vector<FrameKind>{FrameKind::Heartbeat, FrameKind::ShutdownNotice, FrameKind::TestOutput,
                                           FrameKind::TestOutput, FrameKind::DisableWatchdog, FrameKind::Unknown}));
  EXPECT_EQ(dog->testOutputs(), (Bytes{80, 135}));
  EXPECT_EQ(dog->received()[1].report.size(), 65u);
  EXPECT_TRUE(sent.empty());  // none of these has a reply
}

}  // namespace
