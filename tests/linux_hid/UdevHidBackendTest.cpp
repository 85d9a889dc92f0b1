// The hidraw backend against umockdev: what enumeration finds, and what passes through an open
// node in both directions.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <thread>

#include "../hid_descriptor/ReportDescriptors.h"
#include "HidTestbed.h"
#include "HidrawIoctls.h"
#include "platform/linux/UdevHidBackend.h"

namespace {

using namespace hidtest;
using namespace hidtest::descriptors;
using platform::HidReadStatus;
using namespace std::chrono_literals;

struct Read {
  HidReadStatus status;
  Bytes report;
};

Read readOne(platform::HidHandle& h, size_t length) {
  Bytes buffer(length, 0xEE);
  size_t got = 0;
  const HidReadStatus status = h.read(buffer.data(), length, got);
  buffer.resize(got);
  return {status, buffer};
}

// A report of `n` payload bytes counting up from `first`.
Bytes counting(size_t n, uint8_t first) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(first + i);
  return b;
}

Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class UdevHidBackendTest : public testing::Test {
 protected:
  HidTestbed bed;
  platform::linux_::UdevHidBackend backend;
};

TEST_F(UdevHidBackendTest, EnumeratesEveryHidrawNodeWithProductAndLengths) {
  const auto keyboard = bed.plugUsb(0, "USB Keyboard", "Chicony USB Keyboard", BootKeyboard);
  const auto watchdog = bed.plugUsb(1, "HID KORVEL", "Korvel HID KORVEL", Watchdog);
  // Letter case differs: reported as the device gives it; telling it apart is the caller's job.
  const auto lookalike = bed.plugUsb(2, "HID Korvel", "Korvel HID Korvel", Watchdog);
  const auto unnamedUsb = bed.plugUsb(3, "", "Vendor Gadget", NumberedReports);
  const auto bluetooth = bed.plugVirtual(4, "BT Mouse", BootMouse);
  const auto nameless = bed.plugVirtual(5, "", {});

  std::map<std::string, platform::HidInterfaceInfo> byPath;
  for (auto& info : backend.enumerate()) byPath[info.path] = info;
  ASSERT_EQ(byPath.size(), 6u);

  struct Expect {
    const Plugged& device;
    std::optional<std::string> product;
    uint16_t in, out, feature;
  };
  for (const Expect& e : {Expect{keyboard, "USB Keyboard", 9, 2, 0}, Expect{watchdog, "HID KORVEL", 65, 65, 0},
                          Expect{lookalike, "HID Korvel", 65, 65, 0}, Expect{unnamedUsb, "Vendor Gadget", 33, 17, 5},
                          Expect{bluetooth, "BT Mouse", 4, 0, 0}}) {
    SCOPED_TRACE(e.device.hidraw);
    ASSERT_TRUE(byPath.count(e.device.hidraw));
    const auto& info = byPath[e.device.hidraw];
    EXPECT_EQ(info.product, e.product);
    ASSERT_TRUE(info.caps.has_value());
    EXPECT_EQ(info.caps->inputReportByteLength, e.in);
    EXPECT_EQ(info.caps->outputReportByteLength, e.out);
    EXPECT_EQ(info.caps->featureReportByteLength, e.feature);
  }
  // No product, no HID name, no descriptor in sysfs and none through the ioctls.
  ASSERT_TRUE(byPath.count(nameless.hidraw));
  EXPECT_EQ(byPath[nameless.hidraw].product, std::nullopt);
  EXPECT_EQ(byPath[nameless.hidraw].caps, std::nullopt);
}

TEST_F(UdevHidBackendTest, NoHidDevicesNoInterfaces) { EXPECT_TRUE(backend.enumerate().empty()); }

TEST_F(UdevHidBackendTest, OpenOfAnUnknownPathGivesNothing) {
  EXPECT_EQ(backend.open("/sys/devices/nowhere/hidraw/hidraw9").status, platform::HidOpened::Status::Failed);
  EXPECT_EQ(backend.open("").status, platform::HidOpened::Status::Failed);
}

TEST_F(UdevHidBackendTest, EveryByteValueArrivesUnchanged) {
  const auto watchdog = bed.plugUsb(0, "HID KORVEL", "", Watchdog);
  auto handle = backend.open(watchdog.hidraw).handle;
  ASSERT_NE(handle, nullptr);
  const int device = bed.deviceEnd(watchdog);
  Bytes sent;
  for (int k = 0; k < 4; ++k) {
    const Bytes report = concat({0}, counting(64, uint8_t(64 * k)));
    ASSERT_EQ(handle->write(report.data(), report.size()), 65);
    sent = concat(sent, report);
  }
  EXPECT_EQ(readExactly(device, sent.size(), 2000), sent);
}

TEST_F(UdevHidBackendTest, ReportsWithoutIdsArriveWholeWithZeroInFront) {
  const auto watchdog = bed.plugUsb(0, "HID KORVEL", "", Watchdog);
  auto handle = backend.open(watchdog.hidraw).handle;
  ASSERT_NE(handle, nullptr);
  const int device = bed.deviceEnd(watchdog);

  // One report in two pieces, then two reports in one write.
  auto first = std::async(std::launch::async, [&] { return readOne(*handle, 65); });
  writeAll(device, counting(20, 1));
  std::this_thread::sleep_for(50ms);
  writeAll(device, counting(44, 21));
  const Read r1 = first.get();
  EXPECT_EQ(r1.status, HidReadStatus::Report);
  EXPECT_EQ(r1.report, concat({0}, counting(64, 1)));

  writeAll(device, concat(counting(64, 100), counting(64, 200)));
  const Read r2 = readOne(*handle, 65);
  const Read r3 = readOne(*handle, 65);
  EXPECT_EQ(r2.report, concat({0}, counting(64, 100)));
  EXPECT_EQ(r3.report, concat({0}, counting(64, 200)));
}

TEST_F(UdevHidBackendTest, NumberedReportsKeepTheirIdAndArePadded) {
  const auto gadget = bed.plugUsb(0, "Vendor Gadget", "", NumberedReports);
  auto handle = backend.open(gadget.hidraw).handle;
  ASSERT_NE(handle, nullptr);
  const int device = bed.deviceEnd(gadget);
  // Report 1 has 8 payload bytes, report 2 has 32: both come in one piece of the stream.
  writeAll(device, concat(concat({1}, counting(8, 10)), concat({2}, counting(32, 50))));
  const Read r1 = readOne(*handle, 33);
  const Read r2 = readOne(*handle, 33);
  EXPECT_EQ(r1.status, HidReadStatus::Report);
  EXPECT_EQ(r1.report, concat(concat({1}, counting(8, 10)), Bytes(24, 0)));
  EXPECT_EQ(r2.report, concat({2}, counting(32, 50)));
}

TEST_F(UdevHidBackendTest, WakeUnblocksABlockedRead) {
  const auto watchdog = bed.plugUsb(0, "HID KORVEL", "", Watchdog);
  auto handle = backend.open(watchdog.hidraw).handle;
  ASSERT_NE(handle, nullptr);
  auto blocked = std::async(std::launch::async, [&] { return readOne(*handle, 65); });
  EXPECT_EQ(blocked.wait_for(100ms), std::future_status::timeout);
  handle->wake();
  // Generous: this guards against a read that never returns, not a speed.
  ASSERT_EQ(blocked.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(blocked.get().status, HidReadStatus::Woken);
}

TEST_F(UdevHidBackendTest, WakeBeforeReadWakesOnlyTheNextRead) {
  const auto watchdog = bed.plugUsb(0, "HID KORVEL", "", Watchdog);
  auto handle = backend.open(watchdog.hidraw).handle;
  ASSERT_NE(handle, nullptr);
  const int device = bed.deviceEnd(watchdog);
  handle->wake();
  handle->wake();
  EXPECT_EQ(readOne(*handle, 65).status, HidReadStatus::Woken);
  writeAll(device, counting(64, 7));
  const Read next = readOne(*handle, 65);
  EXPECT_EQ(next.status, HidReadStatus::Report);
  EXPECT_EQ(next.report, concat({0}, counting(64, 7)));
}

TEST_F(UdevHidBackendTest, DescriptorFromTheIoctlsWhenSysfsHasNone) {
  const auto watchdog = bed.plugUsb(0, "HID KORVEL", "", {});
  HidrawIoctls ioctls(bed.bed(), watchdog.node, descriptors::Watchdog, false);
  const auto found = backend.enumerate();
  ASSERT_EQ(found.size(), 1u);
  ASSERT_TRUE(found[0].caps.has_value());
  EXPECT_EQ(found[0].caps->inputReportByteLength, 65);
  EXPECT_EQ(found[0].caps->outputReportByteLength, 65);

  // The open handle learns from the same ioctls that the reports carry no ID.
  auto handle = backend.open(watchdog.hidraw).handle;
  ASSERT_NE(handle, nullptr);
  writeAll(bed.deviceEnd(watchdog), counting(64, 3));
  EXPECT_EQ(readOne(*handle, 65).report, concat({0}, counting(64, 3)));
}

// A real hidraw node hands over one report per read, so a short report stays one report instead
// of waiting for the start of the next one.
TEST_F(UdevHidBackendTest, OnARealHidrawNodeEachReadIsOneReport) {
  const auto watchdog = bed.plugUsb(0, "HID KORVEL", "", descriptors::Watchdog);
  HidrawIoctls ioctls(bed.bed(), watchdog.node, descriptors::Watchdog, true);
  auto handle = backend.open(watchdog.hidraw).handle;
  ASSERT_NE(handle, nullptr);
  const int device = bed.deviceEnd(watchdog);
  writeAll(device, counting(10, 1));
  const Read shortReport = readOne(*handle, 65);
  EXPECT_EQ(shortReport.status, HidReadStatus::Report);
  EXPECT_EQ(shortReport.report, concat(concat({0}, counting(10, 1)), Bytes(54, 0)));
  writeAll(device, counting(64, 100));
  EXPECT_EQ(readOne(*handle, 65).report, concat({0}, counting(64, 100)));
}

}  // namespace
