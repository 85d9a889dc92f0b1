/*
 * Keeps simulated HID devices in memory and carries reports both ways between their open handles
 * and the watchdog models behind them. A handle's write is recorded and passed to the watchdog on
 * the calling thread; the replies come back through the watchdog's sender into deliver(), which
 * queues them for read(). The bus and its handles share one Core, whose mutex guards the devices,
 * queues and records. Frames, polls and change notices are passed on only after that mutex is
 * released, because they can lead straight back into the bus.
 */
#include "sim/SimHidBus.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>

namespace sim {
namespace {

// What one open handle has been sent and not read yet.
struct HandleState {
  // Waited on with the Core's mutex, which guards the other fields here too.
  std::condition_variable cv;
  std::deque<std::vector<uint8_t>> reports;
  // Set by wake() and cleared by the read() that reports it, so a wake that comes before the read
  // is not lost.
  bool woken = false;
  bool gone = false;
};

// One stay of a device on the bus. A replug makes a second Device under the same path, and the old
// handles keep pointing at the one that left.
struct Device {
  std::string path;
  SimInterface iface;
  std::shared_ptr<SimWatchdog> watchdog;  // null for other HID devices
  bool present = true;
  // Weak, so that an entry here does not keep a closed handle's queue alive.
  std::vector<std::weak_ptr<HandleState>> handles;
  std::optional<platform::HidHolder> heldBy;  // while a handle is open: the program it belongs to
  std::vector<std::vector<uint8_t>> written;
};

}  // namespace

struct SimHidBus::Core {
  std::mutex m;
  std::vector<std::shared_ptr<Device>> present;       // in the system's enumeration order
  std::map<std::string, std::shared_ptr<Device>> all;  // every device ever plugged, by path
  int nextNumber = 0;
  size_t historyLimit = SIZE_MAX;  // written reports kept per device

  // Queues a report on every open handle of `device`. Takes the lock.
  void deliver(Device& device, const std::vector<uint8_t>& report) {
    std::lock_guard lock(m);
    // sendInput() finds the device and lets go of the lock before it calls this, so the device may
    // have been unplugged in between.
    if (!device.present) return;
    for (const auto& weak : device.handles)
      if (const auto handle = weak.lock()) {
        handle->reports.push_back(report);
        handle->cv.notify_all();
      }
  }
};

namespace {

class SimHandle : public platform::HidHandle {
 public:
  SimHandle(std::shared_ptr<SimHidBus::Core> core, std::shared_ptr<Device> device, platform::HidHolder holder)
      : core_(std::move(core)), device_(std::move(device)), state_(std::make_shared<HandleState>()) {
    // The caller holds the lock.
    device_->handles.push_back(state_);
    // From here on openAs() refuses the device, until the destructor clears the holder.
    device_->heldBy = std::move(holder);
  }
  // Takes the Core's mutex, so a handle must not be destroyed by code that already holds it.
  ~SimHandle() override {
    std::lock_guard lock(core_->m);
    std::erase_if(device_->handles, [this](const std::weak_ptr<HandleState>& h) {
      const auto handle = h.lock();
      return !handle || handle == state_;
    });
    // After a replug this clears the old Device only; a newer handle's hold on the same path
    // stays.
    device_->heldBy.reset();  // the device was this handle's alone
  }

  // Returns the full length, or -1 once the device has left. The watchdog answers on this thread,
  // so its replies are queued before write() returns.
  long write(const uint8_t* data, size_t length) override {
    std::shared_ptr<SimWatchdog> watchdog;
    {
      std::lock_guard lock(core_->m);
      if (!device_->present) return -1;
      device_->written.emplace_back(data, data + length);
      // With a limit of 256 the 257th report pushes out the first. If the limit was lowered since
      // the last write, this one erase removes the whole excess.
      if (device_->written.size() > core_->historyLimit)
        device_->written.erase(device_->written.begin(),
                               device_->written.end() - static_cast<std::ptrdiff_t>(core_->historyLimit));
      watchdog = device_->watchdog;
    }
    // Without the lock: the watchdog answers at once, and its replies take the lock to queue.
    if (watchdog) watchdog->receive(data, length);
    return static_cast<long>(length);
  }

  // Blocks without a timeout. The order of the checks matters: a wake goes first and leaves the
  // queue for the next read, and a device that has left hides reports still waiting in it.
  platform::HidReadStatus read(uint8_t* buffer, size_t length, size_t& got) override {
    std::unique_lock lock(core_->m);
    HandleState& s = *state_;
    s.cv.wait(lock, [&] { return s.woken || s.gone || !s.reports.empty(); });
    got = 0;
    if (s.woken) {
      s.woken = false;
      return platform::HidReadStatus::Woken;
    }
    if (s.gone) return platform::HidReadStatus::Gone;
    const std::vector<uint8_t> report = std::move(s.reports.front());
    s.reports.pop_front();
    // A report longer than the buffer is cut, and the rest is lost with it: 65 bytes read into 16
    // give 16.
    got = std::min(length, report.size());
    std::copy_n(report.begin(), got, buffer);
    return platform::HidReadStatus::Report;
  }

  void wake() override {
    std::lock_guard lock(core_->m);
    state_->woken = true;
    state_->cv.notify_all();
  }

 private:
  std::shared_ptr<SimHidBus::Core> core_;
  std::shared_ptr<Device> device_;
  std::shared_ptr<HandleState> state_;
};

}  // namespace

SimHidBus::SimHidBus() : core_(std::make_shared<Core>()) {}

// The Core may live on in open handles, so the senders are emptied here rather than left to its
// end.
SimHidBus::~SimHidBus() {
  stop();
  // Watchdogs may outlive the bus; they must not send into it any more.
  std::lock_guard lock(core_->m);
  // setSender() takes the watchdog's mutex inside the Core's. That order works because a watchdog
  // lets go of its own mutex before it calls a sender.
  for (const auto& [path, device] : core_->all)
    if (device->watchdog) device->watchdog->setSender({});
}

namespace {
// Where a watchdog's replies go: every open handle of its device on the bus.
std::function<void(const std::vector<uint8_t>&)> senderTo(const std::shared_ptr<SimHidBus::Core>& core,
                                                         const std::shared_ptr<Device>& device) {
  // Weak pointers, because the device owns its watchdog and the watchdog stores this function:
  // shared ones would keep both alive in a cycle.
  return [weakCore = std::weak_ptr<SimHidBus::Core>(core), weak = std::weak_ptr<Device>(device)](
             const std::vector<uint8_t>& report) {
    const auto c = weakCore.lock();
    const auto d = weak.lock();
    if (c && d) c->deliver(*d, report);
  };
}

// Puts a new device on the bus at `position` of the enumeration order. A watchdog's replies go
// to the device's open handles from before the device can be seen.
std::shared_ptr<Device> addDevice(const std::shared_ptr<SimHidBus::Core>& core, SimInterface iface,
                                  std::shared_ptr<SimWatchdog> watchdog, std::optional<size_t> position) {
  auto device = std::make_shared<Device>();
  device->iface = std::move(iface);
  device->watchdog = std::move(watchdog);
  if (device->watchdog) device->watchdog->setSender(senderTo(core, device));
  std::lock_guard lock(core->m);
  device->path = "/sim/hidraw" + std::to_string(core->nextNumber++);
  // With three devices present, position 7 or none gives 3, the end, and position 0 gives the
  // front.
  const size_t at = std::min(position.value_or(core->present.size()), core->present.size());
  core->present.insert(core->present.begin() + static_cast<std::ptrdiff_t>(at), device);
  core->all[device->path] = device;
  return device;
}
}  // namespace

std::string SimHidBus::plug(SimInterface iface, std::optional<size_t> position) {
  const std::string path = addDevice(core_, std::move(iface), nullptr, position)->path;
  // addDevice() has released the lock by now, so the callback can enumerate and open the new
  // device.
  notify();
  return path;
}

std::string SimHidBus::plugWatchdog(std::shared_ptr<SimWatchdog> watchdog, std::optional<size_t> position) {
  const std::string path =
      addDevice(core_, SimInterface{SimWatchdog::kProduct, SimWatchdog::kCaps, true}, std::move(watchdog), position)
          ->path;
  notify();
  return path;
}

std::string SimHidBus::plugKeyboard() { return plug({"USB Keyboard", platform::HidCaps{9, 2, 0}, true}); }

std::string SimHidBus::plugMouse() { return plug({"USB Optical Mouse", platform::HidCaps{5, 0, 0}, true}); }

namespace {
// Takes the device at `path` off the bus; its open handles see it gone. The caller holds the lock.
// Answers where it stood in the enumeration order.
std::optional<size_t> removeDevice(SimHidBus::Core& core, const std::string& path) {
  const auto it = std::find_if(core.present.begin(), core.present.end(),
                               [&](const std::shared_ptr<Device>& d) { return d->path == path; });
  // An unknown path or a device already unplugged: the callers then change nothing and raise no
  // notice.
  if (it == core.present.end()) return std::nullopt;
  (*it)->present = false;
  for (const auto& weak : (*it)->handles)
    if (const auto handle = weak.lock()) {
      handle->gone = true;
      handle->cv.notify_all();
    }
  // Worked out before the erase, which makes the iterator invalid.
  const auto position = static_cast<size_t>(it - core.present.begin());
  core.present.erase(it);
  return position;
}
}  // namespace

void SimHidBus::unplug(const std::string& path) {
  {
    std::lock_guard lock(core_->m);
    if (!removeDevice(*core_, path)) return;
    // Open handles own the Device themselves and can still be closed. From now on written() gives
    // nothing for this path and replug() does nothing.
    if (core_->historyLimit != SIZE_MAX) core_->all.erase(path);
  }
  notify();
}

void SimHidBus::replug(const std::string& path) {
  {
    std::lock_guard lock(core_->m);
    const auto known = core_->all.find(path);
    if (known == core_->all.end()) return;
    // Keeps the old Device alive while the map entry that held it is replaced.
    const std::shared_ptr<Device> old = known->second;
    const std::optional<size_t> position = removeDevice(*core_, path);
    if (!position) return;
    // Starts without handles, holder or records, so the path can be opened again at once and
    // written() counts from the replug.
    auto device = std::make_shared<Device>();
    device->path = path;
    device->iface = old->iface;
    device->watchdog = old->watchdog;
    core_->present.insert(core_->present.begin() + static_cast<std::ptrdiff_t>(*position), device);
    core_->all[path] = device;
    // The sender set so far leads to the old Device, where deliver() would drop the replies as no
    // longer present.
    if (device->watchdog) device->watchdog->setSender(senderTo(core_, device));
  }
  // Both notices come after the swap, so the callback finds the device present each time.
  notify();
  notify();
}

void SimHidBus::sendInput(const std::string& path, const std::vector<uint8_t>& report) {
  std::shared_ptr<Device> device;
  {
    std::lock_guard lock(core_->m);
    const auto it = core_->all.find(path);
    if (it == core_->all.end()) return;
    device = it->second;
  }
  // Called without the lock, which deliver() takes itself.
  core_->deliver(*device, report);
}

std::vector<std::vector<uint8_t>> SimHidBus::written(const std::string& path) const {
  std::lock_guard lock(core_->m);
  const auto it = core_->all.find(path);
  return it == core_->all.end() ? std::vector<std::vector<uint8_t>>{} : it->second->written;
}

int SimHidBus::openHandles(const std::string& path) const {
  std::lock_guard lock(core_->m);
  const auto it = core_->all.find(path);
  if (it == core_->all.end()) return 0;
  return static_cast<int>(std::count_if(it->second->handles.begin(), it->second->handles.end(),
                                        [](const std::weak_ptr<HandleState>& h) { return !h.expired(); }));
}

// The copied pointers keep the watchdogs alive for callers that use them after the lock is
// released.
std::vector<std::shared_ptr<SimWatchdog>> SimHidBus::presentWatchdogs() const {
  std::vector<std::shared_ptr<SimWatchdog>> watchdogs;
  std::lock_guard lock(core_->m);
  for (const auto& device : core_->present)
    if (device->watchdog) watchdogs.push_back(device->watchdog);
  return watchdogs;
}

void SimHidBus::pollWatchdogs() {
  // Polled without the bus's lock: a reset's callback may plug or send.
  for (const auto& watchdog : presentWatchdogs()) watchdog->poll();
}

// Countdowns ending in 5000 and 3000 ms give 3000. One that has already run out counts as 0 and so
// comes first.
std::optional<int64_t> SimHidBus::msUntilCountdownEnds() const {
  std::optional<int64_t> soonest;
  for (const auto& watchdog : presentWatchdogs())
    if (const std::optional<int64_t> ms = watchdog->msUntilCountdownEnds(); ms && (!soonest || *ms < *soonest))
      soonest = ms;
  return soonest;
}

void SimHidBus::limitHistory(size_t reports) {
  std::lock_guard lock(core_->m);
  // Records already over the limit are cut at the device's next write, not here.
  core_->historyLimit = reports;
}

std::vector<platform::HidInterfaceInfo> SimHidBus::enumerate() {
  std::lock_guard lock(core_->m);
  std::vector<platform::HidInterfaceInfo> infos;
  for (const auto& device : core_->present) infos.push_back({device->path, device->iface.product, device->iface.caps});
  return infos;
}

platform::HidOpened SimHidBus::openAs(const std::string& path, platform::HidHolder holder) {
  std::lock_guard lock(core_->m);
  const auto it = core_->all.find(path);
  if (it == core_->all.end() || !it->second->present || !it->second->iface.openable) return platform::HidOpened::failed();
  if (it->second->heldBy) return platform::HidOpened::heldElsewhere(*it->second->heldBy);
  // The holder check and the SimHandle constructor that sets the holder run under one lock, so two
  // threads cannot both open the device.
  return platform::HidOpened::opened(std::make_unique<SimHandle>(core_, it->second, std::move(holder)));
}

void SimHidBus::start(std::function<void()> onNodesChanged) {
  std::lock_guard lock(notifyMutex_);
  onNodesChanged_ = std::move(onNodesChanged);
}

void SimHidBus::stop() {
  std::lock_guard lock(notifyMutex_);
  onNodesChanged_ = nullptr;
}

// Must be called without the Core's mutex, so that the callback can use the bus. The callback
// itself must not plug, unplug, start or stop: those take notifyMutex_, which is held here and is
// not recursive.
void SimHidBus::notify() {
  std::lock_guard lock(notifyMutex_);
  if (onNodesChanged_) onNodesChanged_();
}

}  // namespace sim
