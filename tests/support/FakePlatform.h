#pragma once
// The platform fakes a test runs the program on, and the services made of them.
#include "app/Services.h"
#include "platform/fake/FakeEventLoop.h"
#include "platform/fake/FakeServices.h"

namespace korvel_test {

struct FakePlatform {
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

  app::Services makeServices() { return makeServices(deviceClasses); }
  // The same with another device-class layer (a real one over a test bed).
  app::Services makeServices(platform::DeviceClasses& classes) {
    return {loop, clock, desktop, hid, notifier, classes, echo, autostart, reboot, process, instance};
  }
};

}  // namespace korvel_test
