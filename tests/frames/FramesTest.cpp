// The output frames byte for byte, and WriteFrame's clearing and length rules.
#include <gtest/gtest.h>

#include <vector>

#include "device/Frames.h"

namespace {

using device::FrameWriter;
using Bytes = std::vector<uint8_t>;

// A device whose capabilities give `length` and which records every write.
struct RecordingTarget : device::FrameTarget {
  uint16_t length = 65;
  int capabilityReads = 0;
  std::vector<Bytes> writes;
  uint16_t outputReportLength() override {
    ++capabilityReads;
    return length;
  }
  void writeReport(const uint8_t* data, size_t n) override { writes.emplace_back(data, data + n); }
};

Bytes report(Bytes frame, size_t length = 65) {
  Bytes r(length, 0);
  for (size_t i = 0; i < frame.size() && i + 1 < length; ++i) r[i + 1] = frame[i];
  return r;
}

struct FrameCase {
  const char* name;
  Bytes frame;
  Bytes expected;  // bytes from index 1
};

TEST(Frames, EveryFrameHasItsExactBytes) {
  const platform::LocalDateTime t{2024, 12, 31, 23, 59, 41};
  const std::vector<FrameCase> cases = {
      {"ReadSettings", device::frame::ReadSettings, {90, 95, 70}},
      {"ReadStatistics", device::frame::ReadStatistics, {100, 105, 100}},
      {"ShutdownNotice", device::frame::ShutdownNotice, {19, 47}},
      {"DisableWatchdog", device::frame::DisableWatchdog, {60, 65, 60}},
      {"ClearStatistics", device::frame::ClearStatistics, {80, 85, 80}},
      {"BeepOn", device::frame::BeepOn, {50, 55, 60}},
      {"BeepOff", device::frame::BeepOff, {70, 65, 80}},
      {"SetCountdown 0", device::frame::SetCountdown(0), {110, 120, 110, 0}},
      {"SetCountdown 9", device::frame::SetCountdown(9), {110, 120, 110, 9}},
      {"TestOutput 130", device::frame::TestOutput(130), {10, 40, 30, 60, 130}},
      {"Heartbeat keep-on", device::frame::Heartbeat(true, t), {19, 47, 20, 20, 24, 12, 31, 23, 59}},
      {"Heartbeat plain", device::frame::Heartbeat(false, t), {19, 47, 0, 0, 24, 12, 31, 23, 59}},
  };
  for (const FrameCase& c : cases) {
    FrameWriter w;
    RecordingTarget dev;
    w.WriteFrame(dev, c.frame);
    ASSERT_EQ(dev.writes.size(), 1u) << c.name;
    EXPECT_EQ(dev.writes[0], report(c.expected)) << c.name;
  }
}

TEST(Frames, HeartbeatYearByte) {
  const std::vector<std::pair<int, uint8_t>> years = {{2000, 0}, {2024, 24}, {2255, 255}, {2256, 0}};
  for (auto [year, byte] : years) {
    const Bytes hb = device::frame::Heartbeat(false, {year, 1, 1, 0, 0, 0});
    EXPECT_EQ(hb[4], byte) << year;
  }
}

TEST(Frames, FirstWriteClearsNothingAndUsesItsOwnCapabilityRead) {
  FrameWriter w;
  RecordingTarget dev;
  dev.length = 9;
  EXPECT_EQ(w.OutReportLength(), 0);
  w.WriteFrame(dev, device::frame::BeepOn);
  EXPECT_EQ(dev.capabilityReads, 1);
  EXPECT_EQ(w.OutReportLength(), 9);
  EXPECT_EQ(dev.writes.at(0), report(device::frame::BeepOn, 9));
}

TEST(Frames, ShutdownNoticeAfterHeartbeatCarriesZerosAtThreeToNine) {
  FrameWriter w;
  RecordingTarget dev;
  w.WriteFrame(dev, device::frame::Heartbeat(true, {2024, 3, 5, 7, 9, 0}));
  w.WriteFrame(dev, device::frame::ShutdownNotice);
  ASSERT_EQ(dev.writes.size(), 2u);
  EXPECT_EQ(dev.writes[1], report({19, 47}));
  for (int i = 3; i <= 9; ++i) EXPECT_EQ(w.OutReport()[static_cast<size_t>(i)], 0) << i;
}

TEST(Frames, ZeroLengthCapabilitiesSendNothingAndLeaveNoStaleBytes) {
  FrameWriter w;
  RecordingTarget dev;
  w.WriteFrame(dev, device::frame::Heartbeat(true, {2024, 3, 5, 7, 9, 0}));
  dev.length = 0;
  w.WriteFrame(dev, device::frame::BeepOn);
  EXPECT_EQ(dev.writes.size(), 1u);
  EXPECT_EQ(w.OutReportLength(), 0);
  // The frame that went nowhere and the heartbeat before it leave nothing behind: the next frame
  // carries only its own bytes.
  dev.length = 65;
  w.WriteFrame(dev, device::frame::ShutdownNotice);
  EXPECT_EQ(dev.writes.back(), report({19, 47}));
}

TEST(Frames, LongerOutputReportGetsTheFirst65BytesOnly) {
  FrameWriter w;
  RecordingTarget dev;
  dev.length = 200;
  w.WriteFrame(dev, device::frame::ReadStatistics);
  ASSERT_EQ(dev.writes.size(), 1u);
  EXPECT_EQ(dev.writes[0], report(device::frame::ReadStatistics));
  w.WriteFrame(dev, device::frame::BeepOff);  // clearing stays inside the buffer too
  EXPECT_EQ(dev.writes[1], report(device::frame::BeepOff));
}

TEST(Frames, HeartbeatClockIsReadAfterTheCapabilities) {
  FrameWriter w;
  RecordingTarget dev;
  std::vector<std::string> order;
  struct OrderTarget : RecordingTarget {
    std::vector<std::string>* order;
    uint16_t outputReportLength() override {
      order->push_back("caps");
      return 65;
    }
  } target;
  target.order = &order;
  w.WriteFrame(target, [&] {
    order.push_back("clock");
    return device::frame::Heartbeat(false, {2024, 1, 1, 0, 0, 0});
  });
  EXPECT_EQ(order, (std::vector<std::string>{"caps", "clock"}));
}

TEST(Frames, MonthNames) {
  EXPECT_EQ(device::MonthName(1), "январь");
  EXPECT_EQ(device::MonthName(3), "март");
  EXPECT_EQ(device::MonthName(12), "декабрь");
  EXPECT_EQ(device::MonthName(0), "");
  EXPECT_EQ(device::MonthName(13), "");
}

}  // namespace
