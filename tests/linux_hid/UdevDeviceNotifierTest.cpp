// Plug and unplug on a umockdev test bed: each is a burst of udev events that must reach the
// program as one device-nodes-changed notice.
#include "platform/linux/UdevDeviceNotifier.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "../hid_descriptor/ReportDescriptors.h"
#include "HidTestbed.h"

namespace {

using namespace hidtest;
using namespace std::chrono_literals;

class Notices {
 public:
  std::function<void()> callback() {
    return [this] {
      std::lock_guard lock(m_);
      ++count_;
      cv_.notify_all();
    };
  }
  // The count once it reached `n`, or what it is after `timeout`.
  int waitFor(int n, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_);
    cv_.wait_for(lock, timeout, [&] { return count_ >= n; });
    return count_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int count_ = 0;
};

// Well past the notifier's quiet time: a second notice for the same burst would have come by then.
constexpr auto Settle = 400ms;

TEST(UdevDeviceNotifier, EachPlugAndUnplugIsOneNotice) {
  HidTestbed bed;  // before the notifier: its monitor must see this test bed
  Notices notices;
  platform::linux_::UdevDeviceNotifier notifier;
  notifier.start(notices.callback());

  const auto watchdog = bed.plugUsb(0, "HID KORVEL", "", descriptors::Watchdog);
  EXPECT_EQ(notices.waitFor(1, 5s), 1);
  std::this_thread::sleep_for(Settle);
  EXPECT_EQ(notices.waitFor(2, 0ms), 1);

  bed.unplug(watchdog);
  EXPECT_EQ(notices.waitFor(2, 5s), 2);
  std::this_thread::sleep_for(Settle);
  EXPECT_EQ(notices.waitFor(3, 0ms), 2);

  // A second device under a new node name is a new plug.
  bed.plugUsb(1, "USB Keyboard", "", descriptors::BootKeyboard);
  EXPECT_EQ(notices.waitFor(3, 5s), 3);
}

TEST(UdevDeviceNotifier, OtherEventsAreNoNotice) {
  HidTestbed bed;
  const auto watchdog = bed.plugUsb(0, "HID KORVEL", "", descriptors::Watchdog);
  Notices notices;
  platform::linux_::UdevDeviceNotifier notifier;
  notifier.start(notices.callback());
  umockdev_testbed_uevent(bed.bed(), watchdog.hidraw.c_str(), "change");
  std::this_thread::sleep_for(Settle);
  EXPECT_EQ(notices.waitFor(1, 0ms), 0);
}

TEST(UdevDeviceNotifier, NothingIsNoticedAfterStop) {
  HidTestbed bed;
  Notices notices;
  platform::linux_::UdevDeviceNotifier notifier;
  notifier.start(notices.callback());
  notifier.stop();
  bed.plugUsb(0, "HID KORVEL", "", descriptors::Watchdog);
  std::this_thread::sleep_for(Settle);
  EXPECT_EQ(notices.waitFor(1, 0ms), 0);
  // Starting again watches again.
  notifier.start(notices.callback());
  bed.plugUsb(1, "HID KORVEL", "", descriptors::Watchdog);
  EXPECT_EQ(notices.waitFor(1, 5s), 1);
}

}  // namespace
