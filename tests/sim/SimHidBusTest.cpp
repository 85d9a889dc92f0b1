// The simulated HID bus: plugging, notices, handles that block, wake and see a device leave.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>
#include <optional>

#include "device/Frames.h"
#include "sim/DemoBus.h"
#include "sim/SimHidBus.h"
#include "tests/support/Env.h"

namespace {

using platform::HidReadStatus;
using Bytes = std::vector<uint8_t>;

std::vector<std::string> products(sim::SimHidBus& bus) {
  std::vector<std::string> names;
  for (const auto& info : bus.enumerate()) names.push_back(info.product.value_or("<none>"));
  return names;
}

// A read on another thread, so the test can see it block and come back.
std::future<std::pair<HidReadStatus, Bytes>> readAsync(platform::HidHandle& handle, size_t length) {
  return std::async(std::launch::async, [&handle, length] {
    Bytes buffer(length);
    size_t got = 0;
    const HidReadStatus status = handle.read(buffer.data(), buffer.size(), got);
    buffer.resize(got);
    return std::make_pair(status, buffer);
  });
}

TEST(SimHidBus, EachPlugAndUnplugRaisesOneNoticeAndEnumerationFollowsThePositions) {
  sim::SimHidBus bus;
  int notices = 0;
  bus.start([&] { ++notices; });
  const std::string keyboard = bus.plugKeyboard();
  bus.plugWatchdog(std::make_shared<sim::SimWatchdog>());
  bus.plugMouse();
  bus.plug({std::nullopt, platform::HidCaps{8, 8, 0}, true}, 1);
  bus.unplug(keyboard);
  bus.unplug(keyboard);  // not there any more: no notice
  EXPECT_EQ(notices, 5);
  EXPECT_EQ(products(bus), (std::vector<std::string>{"<none>", "HID KORVEL", "USB Optical Mouse"}));
  bus.stop();
  bus.plugMouse();
  EXPECT_EQ(notices, 5);
}

// A device is one program's at a time, as a locked hidraw node or a Windows handle that shares
// no writing is: the second open is refused and names the first one's holder, for as long as the
// first handle is open, and the device answers the handle that holds it.
TEST(SimHidBus, DeviceIsHeldByOneHandleAtATimeAndAnswersIt) {
  sim::SimHidBus bus;
  const std::string path = bus.plugWatchdog(std::make_shared<sim::SimWatchdog>());
  const platform::HidHolder other{4242, "korvel"};
  platform::HidOpened first = bus.openAs(path, other);
  ASSERT_EQ(first.status, platform::HidOpened::Status::Opened);
  for (int i = 0; i < 2; ++i) {
    platform::HidOpened second = bus.open(path);
    EXPECT_EQ(second.status, platform::HidOpened::Status::HeldElsewhere);
    EXPECT_EQ(second.handle, nullptr);
    EXPECT_EQ(second.holder, other);
  }
  // What the system lists of it does not depend on who holds it.
  EXPECT_EQ(products(bus), std::vector<std::string>{"HID KORVEL"});
  EXPECT_EQ(bus.openHandles(path), 1);

  Bytes request(65, 0);
  std::copy(device::frame::ReadSettings.begin(), device::frame::ReadSettings.end(), request.begin() + 1);
  EXPECT_EQ(first.handle->write(request.data(), request.size()), 65);
  const auto [status, report] = readAsync(*first.handle, 65).get();
  EXPECT_EQ(status, HidReadStatus::Report);
  ASSERT_EQ(report.size(), 65u);
  EXPECT_EQ(Bytes(report.begin(), report.begin() + 5), (Bytes{0, 0, 90, 95, 90}));
  EXPECT_EQ(bus.written(path), std::vector<Bytes>{request});

  first.handle.reset();  // the holder lets go
  platform::HidOpened again = bus.open(path);
  ASSERT_EQ(again.status, platform::HidOpened::Status::Opened);
  EXPECT_EQ(bus.openAs(path, other).holder, platform::HidHolder{});  // held by a program that tells nothing
}

TEST(SimHidBus, LimitedHistoryKeepsTheNewestReportsAndForgetsUnpluggedDevices) {
  sim::SimHidBus bus;
  auto watchdog = std::make_shared<sim::SimWatchdog>();
  const std::string path = bus.plugWatchdog(watchdog);
  const std::string keyboard = bus.plugKeyboard();
  bus.limitHistory(2);
  watchdog->limitHistory(2);
  auto handle = bus.open(path).handle;
  for (uint8_t i = 1; i <= 5; ++i) {
    const Bytes report{0, i};
    handle->write(report.data(), report.size());
  }
  EXPECT_EQ(bus.written(path), (std::vector<Bytes>{{0, 4}, {0, 5}}));
  ASSERT_EQ(watchdog->received().size(), 2u);
  EXPECT_EQ(watchdog->received()[1].report, (Bytes{0, 5}));
  {
    auto keys = bus.open(keyboard).handle;
    const Bytes report{0, 1};
    keys->write(report.data(), report.size());
  }
  ASSERT_EQ(bus.written(keyboard).size(), 1u);
  bus.unplug(keyboard);
  EXPECT_TRUE(bus.written(keyboard).empty());
}

TEST(SimHidBus, BlockedReadEndsWithWakeOrWhenTheDeviceLeaves) {
  sim::SimHidBus bus;
  const std::string path = bus.plugKeyboard();
  auto handle = bus.open(path).handle;
  auto woken = readAsync(*handle, 9);
  handle->wake();
  EXPECT_EQ(woken.get().first, HidReadStatus::Woken);
  handle->wake();  // a wake before the read is kept for it
  EXPECT_EQ(readAsync(*handle, 9).get().first, HidReadStatus::Woken);

  auto gone = readAsync(*handle, 9);
  bus.unplug(path);
  EXPECT_EQ(gone.get().first, HidReadStatus::Gone);
  const uint8_t report[2] = {0, 1};
  EXPECT_EQ(handle->write(report, 2), -1);
  EXPECT_EQ(bus.open(path).status, platform::HidOpened::Status::Failed);
}

TEST(SimHidBus, InputReportsArriveWholeAndInOrder) {
  sim::SimHidBus bus;
  const std::string path = bus.plugMouse();
  auto handle = bus.open(path).handle;
  bus.sendInput(path, {0, 1, 2, 3, 4});
  bus.sendInput(path, {0, 9, 9, 9, 9});
  EXPECT_EQ(readAsync(*handle, 5).get().second, (Bytes{0, 1, 2, 3, 4}));
  EXPECT_EQ(readAsync(*handle, 5).get().second, (Bytes{0, 9, 9, 9, 9}));
}

TEST(DemoBus, OneWatchdogWithStoredResetsAndAFirmwareVersion) {
  sim::DemoBus bus;
  const auto infos = bus.enumerate();
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].product, "HID KORVEL");
  EXPECT_GE(bus.watchdog().resets().size(), 2u);
  EXPECT_NE(bus.watchdog().firmwareVersion(), 0);
}

TEST(DemoBus, MoreWatchdogsOnRequestEachTellingItselfApart) {
  std::optional<korvel_test::ScopedEnv> two;
  two.emplace("KORVEL_SIM_WATCHDOGS", "2");
  sim::DemoBus bus;
  two.reset();
  const auto infos = bus.enumerate();
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(infos[0].product, "HID KORVEL");
  EXPECT_EQ(infos[1].product, "HID KORVEL");
  EXPECT_NE(infos[0].path, infos[1].path);
  EXPECT_EQ(bus.watchdog().firmwareVersion(), 12);  // the first is the one the demo always had
}

// The demo runs for days: what its bus and watchdog record of the traffic stays bounded, unless a
// caller asks for more.
TEST(DemoBus, KeepsBoundedRecordsOfTheTrafficUnlessAskedForMore) {
  sim::DemoBus bus;
  const std::string path = bus.enumerate().at(0).path;
  const auto handle = bus.open(path).handle;
  ASSERT_NE(handle, nullptr);
  Bytes heartbeat(65, 0);
  heartbeat[1] = 19;
  heartbeat[2] = 47;
  heartbeat[5] = 25;
  const auto send = [&](size_t count) {
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(handle->write(heartbeat.data(), heartbeat.size()), 65);
  };
  send(sim::DemoBus::kHistory * 4);
  EXPECT_EQ(bus.written(path).size(), sim::DemoBus::kHistory);
  EXPECT_EQ(bus.watchdog().received().size(), sim::DemoBus::kHistory);

  bus.limitHistory(sim::DemoBus::kHistory * 8);
  send(sim::DemoBus::kHistory * 8);
  EXPECT_EQ(bus.written(path).size(), sim::DemoBus::kHistory * 8);
  EXPECT_EQ(bus.watchdog().received().size(), sim::DemoBus::kHistory * 8);
}

// With no frame coming, the demo's watchdog records its reset when the countdown runs out: its own
// thread waits for that end, and looks again when a frame brings the end closer. The watchdogs'
// clock runs on the steady clock from a start the test moves forward.
TEST(DemoBus, ACountdownRunsOutWithNoFrameComing) {
  std::atomic<int64_t> skipped{0};
  const sim::MsClock steady = sim::steadyMsClock();
  std::promise<sim::StoredReset> reset;  // before the bus: its thread may record one until it ends
  sim::DemoBus bus([&] { return steady() + skipped.load(); });
  const std::string path = bus.enumerate().at(0).path;
  const auto handle = bus.open(path).handle;
  ASSERT_NE(handle, nullptr);
  const auto send = [&](const std::vector<uint8_t>& frame) {
    Bytes report(65, 0);
    std::copy(frame.begin(), frame.end(), report.begin() + 1);
    ASSERT_EQ(handle->write(report.data(), report.size()), 65);
  };
  bus.watchdog().setOnReset([&reset](const sim::StoredReset& t) { reset.set_value(t); });
  const size_t before = bus.watchdog().resets().size();
  send(device::frame::Heartbeat(false, {2025, 6, 1, 12, 0}));  // the demo's 5 minutes from now
  // Time for the ticker to go to sleep until then (on a slow machine it may not have, and then
  // the test shows less, but never fails for it).
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Nearly a minute passes at once; the countdown is then set to 1 minute: 300 ms are left of it,
  // where the ticker had gone to sleep for nearly 5 minutes.
  skipped = 60'000 - 300;
  send(device::frame::SetCountdown(0));
  ASSERT_LE(bus.watchdog().msUntilCountdownEnds().value_or(0), 300);
  std::future<sim::StoredReset> recorded = reset.get_future();
  ASSERT_EQ(recorded.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(recorded.get(), (sim::StoredReset{2025, 6, 1, 12, 1}));
  EXPECT_EQ(bus.watchdog().resets().size(), before + 1);
  EXPECT_FALSE(bus.watchdog().countdownRunning());
}

}  // namespace
