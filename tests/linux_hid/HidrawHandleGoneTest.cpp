// A device that leaves ends the reader. umockdev keeps a node "working" after removal, so these
// tests stand a socket pair in for the node and close the device's end.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "../hid_descriptor/ReportDescriptors.h"
#include "platform/linux/HidrawHandle.h"

namespace {

using platform::HidReadStatus;
using namespace std::chrono_literals;

class HidrawHandleGone : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    const auto& d = hidtest::descriptors::Watchdog;
    handle =
        std::make_unique<platform::linux_::HidrawHandle>(fds[0], platform::parseReportDescriptor(d.data(), d.size()));
  }
  void TearDown() override {
    if (fds[1] >= 0) close(fds[1]);
  }
  void unplug() {
    close(fds[1]);
    fds[1] = -1;
  }
  HidReadStatus readStatus() {
    uint8_t buffer[65];
    size_t got = 0;
    return handle->read(buffer, sizeof buffer, got);
  }
  int fds[2] = {-1, -1};
  std::unique_ptr<platform::linux_::HidrawHandle> handle;
};

TEST_F(HidrawHandleGone, ABlockedReadEndsWhenTheDeviceLeaves) {
  auto blocked = std::async(std::launch::async, [&] { return readStatus(); });
  EXPECT_EQ(blocked.wait_for(50ms), std::future_status::timeout);
  unplug();
  ASSERT_EQ(blocked.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(blocked.get(), HidReadStatus::Gone);
}

TEST_F(HidrawHandleGone, HalfAReportBeforeLeavingIsNoReport) {
  const uint8_t half[32] = {1, 2, 3};
  ASSERT_EQ(write(fds[1], half, sizeof half), 32);
  unplug();
  EXPECT_EQ(readStatus(), HidReadStatus::Gone);
}

}  // namespace
