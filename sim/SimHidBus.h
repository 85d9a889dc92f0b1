#pragma once
// A simulated HID bus: watchdog devices and other HID devices are plugged and unplugged at will,
// each change raising one device-nodes-changed notice. Thread-safe throughout: the program's UI
// thread writes, its readers block in read(), a test or the demo plugs and sends from elsewhere.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/HidBackend.h"
#include "sim/SimWatchdog.h"

namespace sim {

// A HID interface that is not a watchdog: what the system reports of it.
struct SimInterface {
  std::optional<std::string> product;  // nothing: the product string cannot be read
  std::optional<platform::HidCaps> caps;
  bool openable = true;  // false: open() refuses it (no access rights)
};

class SimHidBus : public platform::HidBackend, public platform::DeviceNotifier {
 public:
  SimHidBus();
  ~SimHidBus() override;

  // Each plug gives a new path and raises one notice. `position` is the place in the system's
  // enumeration order (the end when it is past the end or not given).
  std::string plug(SimInterface iface, std::optional<size_t> position = std::nullopt);
  std::string plugWatchdog(std::shared_ptr<SimWatchdog> watchdog, std::optional<size_t> position = std::nullopt);
  std::string plugKeyboard();
  std::string plugMouse();
  // Raises one notice; open handles of the device read Gone and fail their writes from now on.
  void unplug(const std::string& path);
  // The device resets itself: it leaves and comes back at once under the same path and at the
  // same place (two notices). Handles opened before read Gone and fail their writes.
  void replug(const std::string& path);

  // The device at `path` sends one input report (report ID first) to every open handle of it.
  void sendInput(const std::string& path, const std::vector<uint8_t>& report);
  // Every output report written to the device at `path`, in order, each as long as written.
  std::vector<std::vector<uint8_t>> written(const std::string& path) const;
  // How many handles of the device at `path` are open now.
  int openHandles(const std::string& path) const;
  // Lets every plugged watchdog check its countdown against its clock.
  void pollWatchdogs();
  // The soonest end of a plugged watchdog's countdown, in milliseconds from now; nothing while
  // none runs.
  std::optional<int64_t> msUntilCountdownEnds() const;
  // For long runs (the demo bus, benchmarks): keeps only the newest `reports` written reports of
  // each device and forgets a device once it is unplugged, so the bus's own records stop growing.
  void limitHistory(size_t reports);

  // Opens the device at `path` as another program would, one whose pid and user the system tells
  // as `holder`: while the handle is open, open() of the device is refused as held elsewhere.
  platform::HidOpened openAs(const std::string& path, platform::HidHolder holder);

  // platform::HidBackend. A device is held by one handle at a time, as by the lock of a real one:
  // a second open, of any program, is refused as HeldElsewhere naming the first one's holder.
  std::vector<platform::HidInterfaceInfo> enumerate() override;
  platform::HidOpened open(const std::string& path) override { return openAs(path, {}); }
  // platform::DeviceNotifier: the callback runs on the thread that plugged or unplugged.
  void start(std::function<void()> onNodesChanged) override;
  void stop() override;

  struct Core;  // shared with the open handles, which may outlive the bus

 private:
  void notify();
  std::vector<std::shared_ptr<SimWatchdog>> presentWatchdogs() const;

  std::shared_ptr<Core> core_;
  std::mutex notifyMutex_;  // held while the notice runs, so stop() waits for it
  std::function<void()> onNodesChanged_;
};

}  // namespace sim
