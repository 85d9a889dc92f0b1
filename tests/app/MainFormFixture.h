#pragma once
// The program's three windows built as the program entry builds them, on the platform fakes:
// nothing runs until a test advances the loop, so the windows are in their first state.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Program.h"
#include "platform/fake/FakeEventLoop.h"
#include "platform/fake/FakeServices.h"

namespace korvel_test {

// A HID bus with no device on it.
struct EmptyHidBus : platform::HidBackend {
  std::vector<platform::HidInterfaceInfo> enumerate() override { return {}; }
  std::unique_ptr<platform::HidHandle> open(const std::string&) override { return nullptr; }
};

struct Windows {
  Windows() {
    char dir[] = "/tmp/korvel-windows-XXXXXX";
    settingsDir = mkdtemp(dir) ? dir : "/tmp";
    process.dir = settingsDir;
    reboot.accept = false;
    program.start();
  }
  ~Windows() {
    std::error_code ignored;
    std::filesystem::remove_all(settingsDir, ignored);
  }

  app::TMainForm& m() { return *program.MainForm(); }

  std::string settingsDir;
  platform::fake::FakeEventLoop loop;
  platform::fake::FakeClock clock;
  platform::fake::FakeDesktop desktop;
  EmptyHidBus hid;
  platform::fake::FakeDeviceNotifier notifier;
  platform::fake::FakeDeviceClasses deviceClasses;
  platform::fake::FakeEchoClient echo;
  platform::fake::FakeAutostart autostart;
  platform::fake::FakeReboot reboot;
  platform::fake::FakeProcessInfo process;
  platform::fake::FakeSingleInstance instance;
  app::Services services{loop, clock, desktop, hid, notifier, deviceClasses, echo, autostart, reboot, process, instance};
  app::Program program{services};
};

}  // namespace korvel_test
