// Plug and unplug on a umockdev test bed: each is a burst of udev events that must reach the
// program as one device-nodes-changed notice, whether the notifier watches on a thread of its own
// or on the epoll loop of the program without a window.
#include "platform/linux/UdevDeviceNotifier.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "../hid_descriptor/ReportDescriptors.h"
#include "HidTestbed.h"
#include "platform/linux/EpollEventLoop.h"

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

// The notifier as the test drives it: on its own thread, or on an epoll loop that a thread of the
// test runs (start and stop then run on that loop's thread, as the program calls them).
class Served {
 public:
  explicit Served(bool onLoop) {
    if (!onLoop) {
      notifier_ = std::make_unique<platform::linux_::UdevDeviceNotifier>();
      return;
    }
    loop_ = std::make_unique<platform::linux_::EpollEventLoop>();
    notifier_ = std::make_unique<platform::linux_::UdevDeviceNotifier>(*loop_);
    thread_ = std::thread([this] { loop_->run(); });
  }
  ~Served() {
    onItsThread([this] { notifier_.reset(); });
    if (loop_) loop_->quit();
    if (thread_.joinable()) thread_.join();
  }
  void start(std::function<void()> callback) {
    onItsThread([&] { notifier_->start(std::move(callback)); });
  }
  void stop() {
    onItsThread([&] { notifier_->stop(); });
  }

 private:
  void onItsThread(const std::function<void()>& work) {
    if (!loop_) return work();
    loop_->invokeAndWait(work, platform::StopToken());
  }

  std::unique_ptr<platform::linux_::EpollEventLoop> loop_;
  std::unique_ptr<platform::linux_::UdevDeviceNotifier> notifier_;
  std::thread thread_;
};

class UdevDeviceNotifier : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(ServedBy, UdevDeviceNotifier, ::testing::Values(false, true),
                         [](const auto& served) { return std::string(served.param ? "EpollLoop" : "OwnThread"); });

TEST_P(UdevDeviceNotifier, EachPlugAndUnplugIsOneNotice) {
  HidTestbed bed;  // before the notifier: its monitor must see this test bed
  Notices notices;
  Served notifier(GetParam());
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

TEST_P(UdevDeviceNotifier, OtherEventsAreNoNotice) {
  HidTestbed bed;
  const auto watchdog = bed.plugUsb(0, "HID KORVEL", "", descriptors::Watchdog);
  Notices notices;
  Served notifier(GetParam());
  notifier.start(notices.callback());
  umockdev_testbed_uevent(bed.bed(), watchdog.hidraw.c_str(), "change");
  std::this_thread::sleep_for(Settle);
  EXPECT_EQ(notices.waitFor(1, 0ms), 0);
}

TEST_P(UdevDeviceNotifier, NothingIsNoticedAfterStop) {
  HidTestbed bed;
  Notices notices;
  Served notifier(GetParam());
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
