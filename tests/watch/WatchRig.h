#pragma once
// The program on fake services and virtual time, with a display class whose present adapters a
// test sets, and a device-nodes-changed notice delivered as the device monitor delivers it.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Program.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TempDir.h"

namespace watch_test {

inline constexpr const char* kDisplayId = "pci-class-03";

class WatchRig : public korvel_test::FakePlatform {
 public:
  // `classLayer` replaces the fake class layer (a real one over a test bed).
  explicit WatchRig(platform::DeviceClasses* classLayer = nullptr)
      : services{makeServices(hid, notifier, classLayer ? *classLayer : deviceClasses)} {
    settingsDir_ = korvel_test::makeTempDir("korvel-watch").string();
    process.dir = settingsDir_;
    // A class listed before the display class, whose description says nothing about displays.
    deviceClasses.classList = {{"Мониторы", "pci-class-02", false}, {"Display controller", kDisplayId, true}};
  }
  ~WatchRig() {
    program.reset();
    if (!settingsDir_.empty()) std::filesystem::remove_all(settingsDir_);
  }

  // Present adapters named "Adapter 1" ... "Adapter n".
  void setAdapters(int n) {
    std::vector<platform::DeviceInfo> list;
    for (int i = 1; i <= n; ++i) list.push_back({"Adapter " + std::to_string(i), "PCI adapter", ""});
    deviceClasses.devices[kDisplayId] = list;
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

  app::Services services;
  std::unique_ptr<app::Program> program;

 private:
  std::string settingsDir_;
};

}  // namespace watch_test
