#pragma once
// The program on fake services and virtual time, with a display class whose present adapters a
// test sets, and a device-nodes-changed notice delivered as the device monitor delivers it.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Program.h"
#include "platform/fake/FakeEventLoop.h"
#include "platform/fake/FakeServices.h"

namespace watch_test {

inline constexpr const char* kDisplayId = "pci-class-03";

struct NoHidBackend : platform::HidBackend {
  std::vector<platform::HidInterfaceInfo> enumerate() override { return {}; }
  std::unique_ptr<platform::HidHandle> open(const std::string&) override { return nullptr; }
};

class WatchRig {
 public:
  // `deviceClasses` replaces the fake class layer (a real one over a test bed).
  explicit WatchRig(platform::DeviceClasses* deviceClasses = nullptr)
      : services{loop, clock, desktop, hid, notifier, deviceClasses ? *deviceClasses : classes, echo, autostart,
                 reboot, process, instance} {
    std::string dir = (std::filesystem::temp_directory_path() / "korvel-watch-XXXXXX").string();
    settingsDir_ = mkdtemp(dir.data()) ? dir : std::string();
    process.dir = settingsDir_;
    // A class listed before the display class, whose description says nothing about displays.
    classes.classList = {{"Мониторы", "pci-class-02", false}, {"Display controller", kDisplayId, true}};
  }
  ~WatchRig() {
    program.reset();
    if (!settingsDir_.empty()) std::filesystem::remove_all(settingsDir_);
  }

  // Present adapters named "Adapter 1" ... "Adapter n".
  void setAdapters(int n) {
    std::vector<platform::DeviceInfo> list;
    for (int i = 1; i <= n; ++i) list.push_back({"Adapter " + std::to_string(i), "PCI adapter"});
    classes.devices[kDisplayId] = list;
  }

  // Starts the program: the first census sees the adapters set so far.
  app::TMainForm& start() {
    program = std::make_unique<app::Program>(services);
    program->start();
    loop.drain();
    return main();
  }

  // Stores a reference count and the watch switch as the user would have them.
  void watch(bool enabled, int savedCount, int rebootChoice) {
    main().CheckBox5.setChecked(enabled);
    main().SavedCardCount = savedCount;
    main().ComboBox3.userSelect(rebootChoice);
  }

  // One device-nodes-changed notice, after which the adapters are `n`.
  void deviceChange(int n) {
    setAdapters(n);
    deviceChange();
  }
  void deviceChange() {
    notifier.notify();
    loop.drain();
  }

  // Two adapters stored and present, the watch on with `rebootChoice`, then one adapter lost: the
  // countdown window opens with its bar just reset.
  app::TMainForm& startCountdown(int rebootChoice) {
    setAdapters(2);
    start();
    watch(true, 2, rebootChoice);
    deviceChange(1);
    return main();
  }

  app::TMainForm& main() { return *program->MainForm(); }
  watch::TTool& tool() { return *program->Tool(); }

  platform::fake::FakeEventLoop loop;
  platform::fake::FakeClock clock;
  platform::fake::FakeDesktop desktop;
  NoHidBackend hid;
  platform::fake::FakeDeviceNotifier notifier;
  platform::fake::FakeDeviceClasses classes;
  platform::fake::FakeEchoClient echo;
  platform::fake::FakeAutostart autostart;
  platform::fake::FakeReboot reboot;
  platform::fake::FakeProcessInfo process;
  platform::fake::FakeSingleInstance instance;
  app::Services services;
  std::unique_ptr<app::Program> program;

 private:
  std::string settingsDir_;
};

}  // namespace watch_test
