// The stack that --simulate --trace runs on: the demo bus under the trace, under the controller.
#include <gtest/gtest.h>

#include <mutex>

#include "device/Frames.h"
#include "device/HidController.h"
#include "device/TracingHidBackend.h"
#include "platform/fake/FakeEventLoop.h"
#include "sim/DemoBus.h"

namespace {

TEST(SimulatedLink, QueriesOfTheProgramAreAnsweredAndTracedBothWays) {
  platform::fake::FakeEventLoop loop;
  sim::DemoBus bus;
  std::mutex m;
  std::vector<std::string> lines;
  device::TracingHidBackend tracing(
      bus,
      [&](const std::string& line) {
        std::lock_guard lock(m);
        lines.push_back(line);
      },
      [] { return int64_t{0}; });
  auto ctl = device::HidController::create(tracing, loop);
  std::vector<std::vector<uint8_t>> payloads;
  ctl->onDeviceData = [&](device::HidDevice& d, uint8_t id, const uint8_t* data, uint16_t size) {
    EXPECT_EQ(d.productName(), "HID KORVEL");
    EXPECT_EQ(id, 0);
    payloads.emplace_back(data, data + size);
  };
  device::HidDevice* watchdog = ctl->checkOutByIndex(0);
  ASSERT_NE(watchdog, nullptr);

  device::FrameWriter writer;
  writer.WriteFrame(*watchdog, device::frame::ReadSettings);
  writer.WriteFrame(*watchdog, device::frame::ReadStatistics);
  const size_t expected = 1 + bus.watchdog().resets().size();
  while (payloads.size() < expected && loop.waitForPosted(10'000)) loop.drain();

  ASSERT_EQ(payloads.size(), expected);
  EXPECT_EQ(std::vector<uint8_t>(payloads[0].begin(), payloads[0].begin() + 7),
            (std::vector<uint8_t>{0, 90, 95, 90, 1, 4, 12}));
  ctl.reset();
  std::lock_guard lock(m);
  ASSERT_EQ(lines.size(), 2 + expected);
  EXPECT_EQ(lines[0].substr(0, 26), "trace 0 out 00 5A 5F 46 00");
  EXPECT_EQ(lines[0].size(), std::string("trace 0 out").size() + 3 * 65 + 1);
  size_t in = 0;
  for (const auto& line : lines) in += line.rfind("trace 0 in 00 00 ", 0) == 0;
  EXPECT_EQ(in, expected);
}

}  // namespace
