// With --simulate the HID device is simulated, the machine is not: its device changes still reach
// the program, for the adapter watch and the countdown window.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "../hid_descriptor/ReportDescriptors.h"
#include "HidTestbed.h"
#include "app/Options.h"
#include "frontend/ServiceSet.h"
#include "platform/fake/FakeEventLoop.h"
#include "platform/fake/FakeServices.h"

namespace {

using namespace std::chrono_literals;

TEST(SimulatedBus, TheMachinesOwnDeviceChangesAreNoticed) {
  hidtest::HidTestbed bed;  // before the notifier: its monitor must see this test bed
  app::Options options;
  options.simulate = true;
  frontend::ServiceSet set(options);
  platform::fake::FakeEventLoop loop;
  platform::fake::FakeDesktop desktop;
  app::Services services = set.services(loop, desktop);

  std::mutex m;
  std::condition_variable cv;
  int notices = 0;
  services.deviceNotifier.start([&] {
    std::lock_guard lock(m);
    ++notices;
    cv.notify_all();
  });
  bed.plugUsb(0, "Some Mouse", "", hidtest::descriptors::Watchdog);
  std::unique_lock lock(m);
  EXPECT_TRUE(cv.wait_for(lock, 5s, [&] { return notices > 0; }));
  lock.unlock();
  services.deviceNotifier.stop();
}

}  // namespace
