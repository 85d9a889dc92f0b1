// The HID controller on the simulated bus, with the UI thread played by the test on the fake loop.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "device/HidController.h"
#include "platform/Diagnostics.h"
#include "platform/fake/FakeEventLoop.h"
#include "sim/SimHidBus.h"

namespace {

using device::HidController;
using device::HidDevice;

constexpr platform::HidCaps kCaps{65, 65, 0};

struct Report {
  HidDevice* device;
  uint8_t id;
  std::vector<uint8_t> payload;
};

class HidControllerTest : public ::testing::Test {
 protected:
  std::string plug(const std::string& product, std::optional<size_t> position = std::nullopt) {
    return bus.plug({product, kCaps, true}, position);
  }
  void create() {
    ctl = HidController::create(bus, loop);
    ctl->onDeviceChange = [this] { ++changes; };
    ctl->onDeviceData = [this](HidDevice& d, uint8_t id, const uint8_t* data, uint16_t size) {
      reports.push_back({&d, id, std::vector<uint8_t>(data, data + size)});
    };
  }
  // Devices "a" and "b", both held; their paths.
  std::pair<std::string, std::string> holdTwo(HidDevice*& heldA, HidDevice*& heldB) {
    std::pair<std::string, std::string> paths{plug("a"), plug("b")};
    create();
    heldA = ctl->checkOutByIndex(0);
    heldB = ctl->checkOutByIndex(1);
    return paths;
  }
  // The product strings of the devices enumerate() offers, in its order.
  std::vector<std::string> listed() {
    std::vector<std::string> names;
    ctl->enumerate([&](HidDevice& d, int) {
      names.push_back(d.productName());
      return true;
    });
    return names;
  }
  HidDevice* at(int index) {
    HidDevice* found = nullptr;
    ctl->enumerate([&](HidDevice& d, int i) {
      if (i == index) found = &d;
      return found == nullptr;
    });
    return found;
  }
  // Plays the UI thread until `n` reports have been handled (or nothing comes for 10 s).
  void handleReports(size_t n) {
    while (reports.size() < n && loop.waitForPosted(10'000)) loop.drain();
  }

  platform::fake::FakeEventLoop loop;
  sim::SimHidBus bus;
  int changes = 0;
  std::vector<Report> reports;
  std::unique_ptr<HidController> ctl;  // last: goes first, before the bus and the loop
};

TEST_F(HidControllerTest, FirstNoticeRaisesTheEventOnceFromTheRunningLoopAlsoWithNoDevice) {
  for (const int devices : {0, 2}) {
    SCOPED_TRACE(devices);
    for (int i = 0; i < devices; ++i) plug("dev" + std::to_string(i));
    create();
    changes = 0;
    ctl->postFirstNotice();
    EXPECT_EQ(changes, 0);  // not before the loop runs
    loop.drain();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(listed().size(), static_cast<size_t>(devices));
    ctl->deviceNodesChanged();  // nothing changed since
    EXPECT_EQ(changes, 1);
  }
}

TEST_F(HidControllerTest, ListKeepsEnumerationOrderAndAppendsLaterArrivals) {
  plug("keyboard");
  plug("HID KORVEL");
  plug("mouse");
  create();
  EXPECT_EQ(listed(), (std::vector<std::string>{"keyboard", "HID KORVEL", "mouse"}));
  plug("late", 0);  // the system enumerates it first now
  ctl->deviceNodesChanged();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(listed(), (std::vector<std::string>{"keyboard", "HID KORVEL", "mouse", "late"}));
}

TEST_F(HidControllerTest, EventOnlyWhenTheSetOfDevicesChanged) {
  const std::string a = plug("a");
  create();
  ctl->deviceNodesChanged();  // some other device of the system changed
  EXPECT_EQ(changes, 0);
  bus.unplug(a);
  plug("a");  // same product, another device: the set differs
  ctl->deviceNodesChanged();
  EXPECT_EQ(changes, 1);
  ctl->deviceNodesChanged();
  EXPECT_EQ(changes, 1);
}

TEST_F(HidControllerTest, DepartedFreeDeviceIsDroppedAndHeldOneMarkedGoneUntilFreed) {
  const std::string a = plug("a");
  const std::string b = plug("b");
  plug("c");
  create();
  HidDevice* held = ctl->checkOutByIndex(1);
  ASSERT_NE(held, nullptr);
  bus.unplug(a);
  bus.unplug(b);
  ctl->deviceNodesChanged();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(listed(), std::vector<std::string>{"c"});  // a gone device is not offered
  EXPECT_EQ(ctl->count(), 2);                          // but stays listed while held
  EXPECT_TRUE(held->gone());
  EXPECT_EQ(ctl->checkOutByIndex(0), nullptr);
  const uint8_t frame[65] = {};
  EXPECT_FALSE(held->write(frame, sizeof frame));  // fails unnoticed
  ctl->checkIn(held);
  EXPECT_EQ(ctl->count(), 1);
  EXPECT_EQ(listed(), std::vector<std::string>{"c"});
}

TEST_F(HidControllerTest, HeldDeviceThatCameBackUnderTheSameNameIsANewDevice) {
  // Both notices of a quick reset are handled only after the device is back: the set of names is
  // the same, but the held object writes to a device that is no more.
  plug("a");
  const std::string dog = plug("HID KORVEL");
  create();
  HidDevice* held = ctl->checkOutByIndex(1);
  bus.replug(dog);
  // The reader sees the device go on its own thread; notices come until it has.
  for (int i = 0; i < 1000 && changes == 0; ++i) {
    ctl->deviceNodesChanged();
    if (changes == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(held->gone());
  EXPECT_EQ(listed(), (std::vector<std::string>{"a", "HID KORVEL"}));
  ctl->checkIn(held);
  HidDevice* again = ctl->checkOutByIndex(1);
  ASSERT_NE(again, nullptr);
  const uint8_t report[2] = {0, 7};
  EXPECT_TRUE(again->write(report, 2));
  EXPECT_EQ(bus.written(dog), (std::vector<std::vector<uint8_t>>{{0, 7}}));
}

TEST_F(HidControllerTest, HeldDeviceThatCameBackIsFoundAlsoWhenItsOnlyNoticeCameBeforeTheReaderSawItGo) {
  // The system's notices of a quick reset are handled at once; the reader wakes later.
  const std::string dog = plug("HID KORVEL");
  create();
  HidDevice* held = ctl->checkOutByIndex(0);
  ASSERT_NE(held, nullptr);
  bus.replug(dog);
  ctl->deviceNodesChanged();
  while (changes == 0 && loop.waitForPosted(10'000)) loop.drain();
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(held->gone());
  loop.drain();
  EXPECT_EQ(changes, 1);  // one event for the one departure
}

TEST_F(HidControllerTest, CheckOutOnlyForAValidIndexOfAFreeDevice) {
  plug("a");
  plug("b");
  create();
  ASSERT_NE(ctl->checkOutByIndex(1), nullptr);
  for (const int index : {-1, 2, 1, 100}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(ctl->checkOutByIndex(index), nullptr);
  }
  HidDevice* first = ctl->checkOutByIndex(0);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->held());
  EXPECT_EQ(first->productName(), "a");
}

TEST_F(HidControllerTest, FreeingReplacesTheDeviceByAFreshFreeObjectAtTheSamePlace) {
  plug("a");
  const std::string b = plug("b");
  plug("c");
  create();
  HidDevice* held = ctl->checkOutByIndex(1);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(bus.openHandles(b), 1);
  ctl->checkIn(held);
  EXPECT_EQ(bus.openHandles(b), 0);  // closed
  EXPECT_EQ(listed(), (std::vector<std::string>{"a", "b", "c"}));
  HidDevice* fresh = at(1);
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(fresh->held());
  EXPECT_NE(ctl->checkOutByIndex(1), nullptr);  // can be taken again
  EXPECT_EQ(changes, 0);                         // freeing is no device change
}

TEST_F(HidControllerTest, ProductStringIsKeptAsReadAndEmptyWhenUnreadable) {
  // Up to 254 UTF-16 units are kept, cut between characters only.
  const auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  bus.plug({std::nullopt, kCaps, true});
  plug(std::string(300, 'x'));
  plug(repeat("Я", 300));   // one unit each
  plug(repeat("🐕", 200));  // two units each
  plug("Прибор");
  create();
  EXPECT_EQ(listed(), (std::vector<std::string>{"", std::string(254, 'x'), repeat("Я", 254), repeat("🐕", 127),
                                                "Прибор"}));
}

TEST_F(HidControllerTest, WriteSendsExactlyTheGivenLengthOpeningWhenNeeded) {
  const std::string a = plug("a");
  create();
  HidDevice* device = at(0);  // free: the write opens it
  std::vector<uint8_t> report(65);
  for (size_t i = 0; i < report.size(); ++i) report[i] = static_cast<uint8_t>(i * 7);
  EXPECT_TRUE(device->write(report.data(), 65));
  EXPECT_TRUE(device->write(report.data(), 3));
  EXPECT_EQ(bus.written(a), (std::vector<std::vector<uint8_t>>{report, {0, 7, 14}}));
  EXPECT_EQ(device->caps().outputReportByteLength, 65);
}

TEST_F(HidControllerTest, WriteFailsQuietlyWhenTheDeviceCannotBeOpenedOrHasNoCaps) {
  bus.plug({"locked", kCaps, false});
  const std::string noCaps = bus.plug({"nocaps", std::nullopt, true});
  create();
  const uint8_t report[3] = {0, 1, 2};
  EXPECT_FALSE(at(0)->write(report, 3));
  EXPECT_EQ(at(1)->caps().outputReportByteLength, 0);
  EXPECT_EQ(at(1)->caps().inputReportByteLength, 0);
  EXPECT_NE(ctl->checkOutByIndex(1), nullptr);  // held, with nothing to read
  EXPECT_NE(ctl->checkOutByIndex(0), nullptr);  // held, though it cannot be opened
}

TEST_F(HidControllerTest, ReaderHandsEachReportSplitIntoReportIdAndPayloadToTheUiThread) {
  HidDevice* devA = nullptr;
  HidDevice* devB = nullptr;
  const auto [a, b] = holdTwo(devA, devB);
  std::vector<uint8_t> report(65);
  for (size_t i = 0; i < report.size(); ++i) report[i] = static_cast<uint8_t>(0xFF - i);
  bus.sendInput(a, report);
  handleReports(1);
  bus.sendInput(b, {0, 1, 2});
  handleReports(2);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].device, devA);
  EXPECT_EQ(reports[0].id, 0xFF);
  EXPECT_EQ(reports[0].payload, std::vector<uint8_t>(report.begin() + 1, report.end()));
  EXPECT_EQ(reports[1].device, devB);
  EXPECT_EQ(reports[1].id, 0);
  EXPECT_EQ(reports[1].payload, (std::vector<uint8_t>{1, 2}));
}

TEST_F(HidControllerTest, FreeingReturnsWhileTheReaderWaitsForTheUiThreadThatNeverRuns) {
  const std::string a = plug("a");
  create();
  HidDevice* device = ctl->checkOutByIndex(0);
  bus.sendInput(a, std::vector<uint8_t>(65, 1));
  ASSERT_TRUE(loop.waitForPosted(10'000));  // the reader now waits for this thread
  ctl->checkIn(device);                     // and this thread has not drained the loop
  loop.drain();
  EXPECT_TRUE(reports.empty());  // the handed-over report was discarded with the device
  EXPECT_EQ(bus.openHandles(a), 0);
}

TEST_F(HidControllerTest, FreeingReturnsWhileTheReaderBlocksInARead) {
  const std::string a = plug("a");
  create();
  HidDevice* device = ctl->checkOutByIndex(0);
  ctl->checkIn(device);
  EXPECT_EQ(bus.openHandles(a), 0);
}

TEST_F(HidControllerTest, HandlerMayFreeItsOwnDeviceAndStillUseIt) {
  // A modal box inside the handler lets a discovery pass run, which frees the device whose
  // report is being handled.
  const std::string a = plug("HID KORVEL");
  create();
  ctl->checkOutByIndex(0);
  std::string seen;
  ctl->onDeviceData = [&](HidDevice& d, uint8_t, const uint8_t*, uint16_t) {
    ctl->checkIn(&d);
    seen = d.productName();
    reports.push_back({&d, 0, {}});
  };
  bus.sendInput(a, std::vector<uint8_t>(65, 2));
  handleReports(1);
  EXPECT_EQ(seen, "HID KORVEL");
  EXPECT_FALSE(at(0)->held());
}

TEST_F(HidControllerTest, NoticeThatComesWhileOneIsHandledIsDropped) {
  plug("a");
  create();
  int depth = 0;
  int maxDepth = 0;
  ctl->onDeviceChange = [&] {
    ++changes;
    maxDepth = std::max(maxDepth, ++depth);
    if (changes == 1) {
      plug("b");
      ctl->deviceNodesChanged();  // a modal box inside the handler dispatches the notice
    }
    --depth;
  };
  ctl->postFirstNotice();
  loop.drain();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(maxDepth, 1);
  EXPECT_EQ(listed(), std::vector<std::string>{"a"});
  ctl->deviceNodesChanged();  // the next notice still sees the arrival
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(listed(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(HidControllerTest, DestroyingTheControllerStopsEveryReaderAlsoOneWaitingForTheUiThread) {
  const std::string a = plug("a");
  const std::string b = plug("b");
  create();
  ctl->checkOutByIndex(0);
  ctl->checkOutByIndex(1);
  ctl->postFirstNotice();
  bus.sendInput(b, std::vector<uint8_t>(65, 3));
  ASSERT_TRUE(loop.waitForPosted(10'000));
  ctl.reset();
  loop.drain();  // the first notice and the delivery find nothing to run
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(bus.openHandles(a) + bus.openHandles(b), 0);
}

// A device that another program holds is not handed over and not written to; its object names
// the holder. Its holder's end sends no notice: the controller looks at the device again every
// kHeldElsewhereRecheckMs and raises the event on the first look that finds it free, and stops
// looking once it holds a device.
TEST_F(HidControllerTest, DeviceHeldByAnotherProgramIsLookedAtAgainUntilItIsFree) {
  const std::string a = plug("a");
  create();
  std::vector<std::string> warnings;
  platform::setWarningSink([&](const std::string& text) { warnings.push_back(text); });
  const platform::HidHolder holder{4242, "korvel"};
  platform::HidOpened other = bus.openAs(a, holder);
  ASSERT_EQ(other.status, platform::HidOpened::Status::Opened);
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(ctl->checkOutByIndex(0), nullptr);
    EXPECT_FALSE(at(0)->held());
    EXPECT_EQ(at(0)->heldByAnotherProgram(), holder);
    EXPECT_FALSE(at(0)->write(std::vector<uint8_t>(65).data(), 65));  // never written to
  }
  ASSERT_EQ(warnings.size(), 1u);  // said once, not at every pass
  EXPECT_NE(warnings[0].find("held by another program (pid 4242, user korvel)"), std::string::npos) << warnings[0];
  EXPECT_TRUE(bus.written(a).empty());

  loop.advance(10 * device::kHeldElsewhereRecheckMs);
  EXPECT_EQ(changes, 0);
  const int64_t letGo = loop.nowMs() + 123;
  loop.advance(123);
  other.handle.reset();
  while (changes == 0 && loop.nowMs() < letGo + 2000) loop.advance(1);
  EXPECT_EQ(changes, 1);
  EXPECT_LE(loop.nowMs() - letGo, device::kHeldElsewhereRecheckMs);
  // The look took the device and let it go: the pass takes it now.
  EXPECT_EQ(bus.openHandles(a), 0);
  HidDevice* held = ctl->checkOutByIndex(0);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->heldByAnotherProgram(), std::nullopt);
  loop.advance(10 * device::kHeldElsewhereRecheckMs);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(bus.openHandles(a), 1);

  // Held elsewhere again later: said again.
  ctl->checkIn(held);
  other = bus.openAs(a, holder);
  EXPECT_EQ(ctl->checkOutByIndex(0), nullptr);
  EXPECT_EQ(warnings.size(), 2u);
  platform::setWarningSink({});
}

// A pass gives back every device and takes it again: the device stays this program's in between,
// so a program waiting for it cannot take it then; what the pass does not take again is closed.
TEST_F(HidControllerTest, APassKeepsTheDeviceFromOthersWhileItGivesItBackAndTakesItAgain) {
  HidDevice* heldA = nullptr;
  HidDevice* heldB = nullptr;
  const auto [a, b] = holdTwo(heldA, heldB);
  ASSERT_TRUE(heldA && heldB);
  std::vector<platform::HidOpened::Status> others;
  ctl->onDeviceChange = [&] {
    ctl->checkIn(heldA);
    ctl->checkIn(heldB);
    others = {bus.openAs(a, {}).status, bus.openAs(b, {}).status};
    heldA = ctl->checkOutByIndex(0);  // b is not taken again
  };
  plug("mouse");
  ctl->deviceNodesChanged();
  EXPECT_EQ(others, (std::vector{platform::HidOpened::Status::HeldElsewhere, platform::HidOpened::Status::HeldElsewhere}));
  ASSERT_NE(heldA, nullptr);
  EXPECT_TRUE(heldA->write(std::vector<uint8_t>(65).data(), 65));
  EXPECT_EQ(bus.openHandles(a), 1);
  EXPECT_EQ(bus.openHandles(b), 0);
  EXPECT_EQ(bus.openAs(b, {}).status, platform::HidOpened::Status::Opened);
  // Given back outside a pass, a device is closed at once.
  ctl->checkIn(heldA);
  EXPECT_EQ(bus.openHandles(a), 0);
}

// While this program holds a device it is linked: a device held elsewhere is not looked at
// again until a device change runs the next pass.
TEST_F(HidControllerTest, NoLookingAgainWhileADeviceIsHeldHere) {
  const std::string a = plug("a");
  const std::string b = plug("b");
  create();
  platform::HidOpened other = bus.openAs(a, {});
  EXPECT_EQ(ctl->checkOutByIndex(0), nullptr);
  EXPECT_EQ(at(0)->heldByAnotherProgram(), platform::HidHolder{});
  ASSERT_NE(ctl->checkOutByIndex(1), nullptr);
  other.handle.reset();
  loop.advance(10 * device::kHeldElsewhereRecheckMs);
  EXPECT_EQ(changes, 0);
}

TEST(InvokeAndWait, StopRequestedBeforeTheWaitReturnsAtOnceAndNeverRunsTheWork) {
  // A reader can be asked to stop between its stop check and its hand-over.
  platform::fake::FakeEventLoop loop;
  platform::StopSource stop;
  stop.requestStop();
  bool ran = false;
  EXPECT_FALSE(loop.invokeAndWait([&] { ran = true; }, stop.token()));
  loop.drain();
  EXPECT_FALSE(ran);
}

}  // namespace
