// With --simulate the HID device is simulated, the machine is not: its device changes still reach
// the program, for the adapter watch and the countdown window.
#include <gtest/gtest.h>

#include <chrono>

#include "../hid_descriptor/ReportDescriptors.h"
#include "HidTestbed.h"
#include "app/Options.h"
#include "frontend/ServiceSet.h"
#include "platform/fake/FakeServices.h"
#include "platform/linux/EpollEventLoop.h"

namespace {

using namespace std::chrono_literals;

TEST(SimulatedBus, TheMachinesOwnDeviceChangesAreNoticed) {
  hidtest::HidTestbed bed;  // before the notifier: its monitor must see this test bed
  app::Options options;
  options.simulate = true;
  frontend::ServiceSet set(options);
  platform::linux_::EpollEventLoop loop;
  platform::fake::FakeDesktop desktop;
  app::Services services = set.services(loop, desktop);

  int notices = 0;
  services.deviceNotifier.start([&] { ++notices; });
  bed.plugUsb(0, "Some Mouse", "", hidtest::descriptors::Watchdog);
  const int64_t until = loop.nowMs() + 5000;
  while (notices == 0 && loop.nowMs() < until) loop.processEventsFor(20);
  EXPECT_GT(notices, 0);
  services.deviceNotifier.stop();
}

}  // namespace
