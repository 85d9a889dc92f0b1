#pragma once
// The platform fakes a test runs the program on, and the services made of them.
#include "app/Services.h"
#include "platform/fake/FakeEventLoop.h"
#include "platform/fake/FakeServices.h"

namespace korvel_test {

struct FakePlatform {
  FakePlatform() { desktop.loop = &loop; }
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  platform::fake::FakeEventLoop loop;
  platform::fake::FakeClock clock;
  platform::fake::FakeDesktop desktop;
  platform::fake::EmptyHidBackend hid;
  platform::fake::FakeDeviceNotifier notifier;
  platform::fake::FakeDeviceClasses deviceClasses;
  platform::fake::FakeEchoClient echo;
  platform::fake::FakeAutostart autostart;
  platform::fake::FakeReboot reboot;
  platform::fake::FakeProcessInfo process;
  platform::fake::FakeSingleInstance instance;

  app::Services makeServices() { return makeServices(hid, notifier, deviceClasses); }
  // The same with another HID bus, device monitor or device-class layer (a simulated bus, a real
  // layer over a test bed).
  app::Services makeServices(platform::HidBackend& bus, platform::DeviceNotifier& monitor,
                             platform::DeviceClasses& classes) {
    return {loop, clock, desktop, bus, monitor, classes, echo, autostart, reboot, process, instance};
  }
};

}  // namespace korvel_test
