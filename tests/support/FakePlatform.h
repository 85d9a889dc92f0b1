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
  platform::fake::FakeFileSync fileSync;

  // What a test puts in the place of the fakes: a simulated bus, a real layer over a test bed,
  // the front end's own desktop, the system's autostart.
  struct Instead {
    platform::Desktop* desktop = nullptr;
    platform::HidBackend* hid = nullptr;
    platform::DeviceNotifier* deviceNotifier = nullptr;
    platform::DeviceClasses* deviceClasses = nullptr;
    platform::Autostart* autostart = nullptr;
  };
  app::Services makeServices() { return makeServices(Instead{}); }
  app::Services makeServices(const Instead& instead) {
    return {.loop = loop,
            .clock = clock,
            .desktop = instead.desktop ? *instead.desktop : desktop,
            .hid = instead.hid ? *instead.hid : hid,
            .deviceNotifier = instead.deviceNotifier ? *instead.deviceNotifier : notifier,
            .deviceClasses = instead.deviceClasses ? *instead.deviceClasses : deviceClasses,
            .echo = echo,
            .autostart = instead.autostart ? *instead.autostart : autostart,
            .reboot = reboot,
            .process = process,
            .singleInstance = instance,
            .fileSync = fileSync};
  }
  app::Services makeServices(platform::HidBackend& bus, platform::DeviceNotifier& monitor,
                             platform::DeviceClasses& classes) {
    return makeServices({.hid = &bus, .deviceNotifier = &monitor, .deviceClasses = &classes});
  }
};

}  // namespace korvel_test
