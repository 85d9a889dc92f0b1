// The HID controller over a platform HID backend. Everything here runs on the UI thread except
// the readers, which only hand reports over through the event loop.
#include <algorithm>
#include <map>
#include <set>

#include "device/HidController.h"
#include "device/HidReader.h"
#include "device/ProductString.h"
#include "platform/Diagnostics.h"
#include "platform/Lifetime.h"

namespace device {
namespace {

class DeviceObject final : public HidDevice {
 public:
  DeviceObject(platform::HidBackend& backend, const platform::HidInterfaceInfo& info)
      : backend_(backend), path_(info.path), product_(KeptProductString(info.product)), caps_(info.caps) {}
  ~DeviceObject() override { release(); }

  const std::string& path() const { return path_; }
  const std::string& productName() const override { return product_; }
  platform::HidCaps caps() const override { return caps_.value_or(platform::HidCaps{}); }
  bool held() const override { return held_; }
  std::optional<platform::HidHolder> heldByAnotherProgram() const override { return heldElsewhere_; }
  bool gone() const override { return gone_; }

  bool write(const uint8_t* data, size_t length) override {
    if (length == 0 || !ensureOpen()) return false;
    return handle_->write(data, length) == static_cast<long>(length);
  }

  // Opens the device and holds it. False when another program holds it: the object stays free
  // and says who holds it. Otherwise `trouble` says why nothing will reach the device, or stays
  // empty when frames can go.
  // `kept` is this program's own open handle of the device, given back earlier in the same pass.
  bool checkOut(platform::EventLoop& loop, HidReader::Deliver deliver, HidReader::Gone onGone, std::string& trouble,
                std::unique_ptr<platform::HidHandle> kept) {
    if (!handle_) handle_ = std::move(kept);
    if (!handle_) {
      platform::HidOpened opened = backend_.open(path_);
      if (opened.status == platform::HidOpened::Status::HeldElsewhere) {
        heldElsewhere_ = std::move(opened.holder);
        return false;
      }
      handle_ = std::move(opened.handle);
    }
    heldElsewhere_.reset();
    held_ = true;
    loop_ = &loop;
    deliver_ = std::move(deliver);
    onGone_ = std::move(onGone);
    // The program goes on as linked and every write is lost unnoticed; only a warning tells the
    // user why: on Linux, usually a hidraw node without the access the udev rule gives, or a
    // report descriptor that could not be read, so that no output report length is known.
    if (!ensureOpen())
      trouble = "cannot open the HID device \"" + product_ + "\" (" + path_ +
                ") for reading and writing: nothing reaches it; see \"The udev rule\" in README";
    else if (caps().outputReportByteLength == 0)
      trouble = "the HID device \"" + product_ + "\" (" + path_ +
                ") has no output report length (its report descriptor could not be read): nothing can be written to it";
    return true;
  }
  // Looks again at a device another program held: true when it can be had now. The look takes
  // and lets go of the device at once.
  bool freeAgain() {
    platform::HidOpened opened = backend_.open(path_);
    if (opened.status == platform::HidOpened::Status::HeldElsewhere) heldElsewhere_ = std::move(opened.holder);
    return opened.status == platform::HidOpened::Status::Opened;
  }
  void markGone() { gone_ = true; }
  // The reader saw the device go, though the system may list it again by now.
  bool lost() const { return reader_ && reader_->sawDeviceGo(); }
  // Lets the reader begin to end; release() then joins it.
  void requestStop() {
    if (reader_) reader_->requestStop();
  }
  // Stops and joins the reader and closes the handle.
  void release() { keepHandleAndRelease(); }
  // Stops and joins the reader, and hands over the handle still open.
  std::unique_ptr<platform::HidHandle> keepHandleAndRelease() {
    reader_.reset();
    held_ = false;
    return std::move(handle_);
  }

 private:
  // Opens the device on first use; a held device starts reading once it is open.
  bool ensureOpen() {
    if (!handle_) handle_ = backend_.open(path_).handle;
    if (!handle_) return false;
    const size_t inputLength = caps().inputReportByteLength;
    if (held_ && !reader_ && inputLength > 0) reader_ = std::make_unique<HidReader>(*handle_, inputLength, *loop_, deliver_, onGone_);
    return true;
  }

  platform::HidBackend& backend_;
  const std::string path_;
  const std::string product_;
  const std::optional<platform::HidCaps> caps_;
  bool held_ = false;
  bool gone_ = false;
  std::optional<platform::HidHolder> heldElsewhere_;
  platform::EventLoop* loop_ = nullptr;
  HidReader::Deliver deliver_;
  HidReader::Gone onGone_;
  std::unique_ptr<platform::HidHandle> handle_;
  std::unique_ptr<HidReader> reader_;  // after handle_: it reads the handle until it is joined
};

class Controller final : public HidController {
 public:
  Controller(platform::HidBackend& backend, platform::EventLoop& loop) : backend_(backend), loop_(loop) { refresh(); }

  ~Controller() override {
    // All readers are asked at once, so the joins do not add up.
    for (auto& device : list_) device->requestStop();
    for (auto& device : list_) device->release();
  }

  void postFirstNotice() override {
    loop_.post([controller = lifetime_.token(), this] {
      if (controller.gone() || handling_) return;
      refresh();
      raiseDeviceChange();
    });
  }

  void deviceNodesChanged() override {
    // A notice that comes while the event is handled (a modal box lets messages through) is
    // dropped without looking: the list stays as it was, so the next notice still sees the change.
    if (handling_) return;
    if (refresh()) raiseDeviceChange();
  }

  void enumerate(const EnumerateCallback& callback) override {
    for (size_t i = 0; i < list_.size(); ++i) {
      const std::shared_ptr<DeviceObject> device = list_[i];  // the callback may free it
      if (device->gone()) continue;
      if (!callback(*device, static_cast<int>(i))) return;
    }
  }

  HidDevice* checkOutByIndex(int index) override {
    if (index < 0 || static_cast<size_t>(index) >= list_.size()) return nullptr;
    const std::shared_ptr<DeviceObject>& device = list_[static_cast<size_t>(index)];
    if (device->held() || device->gone()) return nullptr;
    std::string trouble;
    std::unique_ptr<platform::HidHandle> kept;
    if (const auto it = keptInPass_.find(device->path()); it != keptInPass_.end()) {
      kept = std::move(it->second);
      keptInPass_.erase(it);
    }
    if (!device->checkOut(loop_, deliverTo(device), noticeOfLoss(), trouble, std::move(kept))) {
      heldElsewhere(*device);
      return nullptr;
    }
    heldWarned_.erase(device->path());
    // Once per device and run: every pass checks the device out again.
    if (!trouble.empty() && warned_.insert(device->path()).second) platform::warn(trouble);
    return device.get();
  }

  void checkIn(HidDevice* device) override {
    for (size_t i = 0; i < list_.size(); ++i) {
      if (list_[i].get() != device) continue;
      if (!list_[i]->held()) return;
      std::unique_ptr<platform::HidHandle> handle = list_[i]->keepHandleAndRelease();
      if (list_[i]->gone()) {
        list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
      // A pass gives back every device and takes it again: the device stays open (and locked) in
      // between, or a program waiting for it could take it from under this one.
      if (handling_) keptInPass_[list_[i]->path()] = std::move(handle);
      list_[i] = std::make_shared<DeviceObject>(backend_, present_.at(list_[i]->path()));
      return;
    }
  }

  int count() const override { return static_cast<int>(list_.size()); }

 private:
  // Enumerates again: free devices that left are dropped, held ones are marked gone, arrivals are
  // appended in enumeration order. Answers whether the set of present devices changed.
  bool refresh() {
    std::map<std::string, platform::HidInterfaceInfo> now;
    const std::vector<platform::HidInterfaceInfo> infos = backend_.enumerate();
    for (const auto& info : infos) now.emplace(info.path, info);

    // A held device whose reader saw it go has left even when its path is listed again: the
    // device came back under the same name (it reset itself, or both notices were handled late)
    // and needs a fresh object and a new pass, or the program would go on writing to the old one.
    std::set<std::string> before;
    std::set<std::string> lost;
    for (const auto& device : list_) {
      if (device->gone()) continue;
      before.insert(device->path());
      if (device->held() && device->lost()) {
        device->markGone();
        lost.insert(device->path());
      }
    }
    std::set<std::string> after;
    for (const auto& [path, info] : now) after.insert(path);

    std::erase_if(list_, [&](const std::shared_ptr<DeviceObject>& device) {
      if (device->gone() || now.contains(device->path())) return false;
      if (!device->held()) return true;
      device->markGone();
      return false;
    });
    std::set<std::string> appended;
    for (const auto& info : infos)
      if ((!before.contains(info.path) || lost.contains(info.path)) && appended.insert(info.path).second)
        list_.push_back(std::make_shared<DeviceObject>(backend_, info));

    present_ = std::move(now);
    return after != before || !lost.empty();
  }

  // A device that another program holds: said once until this program has it, and looked at
  // again from now on.
  void heldElsewhere(const DeviceObject& device) {
    if (heldWarned_.insert(device.path()).second) {
      const platform::HidHolder holder = device.heldByAnotherProgram().value_or(platform::HidHolder{});
      std::string who;
      if (holder.pid) who += "pid " + std::to_string(*holder.pid);
      if (holder.user) who += (who.empty() ? "user " : ", user ") + *holder.user;
      platform::warn("the HID device \"" + device.productName() + "\" (" + device.path() +
                     ") is held by another program" + (who.empty() ? "" : " (" + who + ")") +
                     ": nothing is written to it, and it is linked once that program lets it go");
    }
    if (!recheck_) recheck_ = loop_.createTimer(kHeldElsewhereRecheckMs, [this] { recheckHeldElsewhere(); });
  }

  // The other program's end sends no notice: while this program holds no device, the devices held
  // elsewhere are looked at again, and the first one found free raises the event, whose pass
  // takes it.
  void recheckHeldElsewhere() {
    if (handling_) return;
    if (!needsRecheck()) {
      // Not from inside its own tick: the timer goes once the tick has returned.
      loop_.post([this, controller = lifetime_.token()] {
        if (!controller.gone() && recheck_ && !needsRecheck()) recheck_.reset();
      });
      return;
    }
    for (size_t i = 0; i < list_.size(); ++i) {
      const std::shared_ptr<DeviceObject> device = list_[i];
      if (waitsForAnotherProgram(*device) && device->freeAgain()) {
        refresh();  // the pass sees the devices as they are now
        raiseDeviceChange();
        return;
      }
    }
  }
  static bool waitsForAnotherProgram(const DeviceObject& device) {
    return !device.gone() && !device.held() && device.heldByAnotherProgram();
  }
  bool needsRecheck() const {
    const auto holdsOne = std::any_of(list_.begin(), list_.end(), [](const auto& d) { return d->held(); });
    return !holdsOne && std::any_of(list_.begin(), list_.end(), [](const auto& d) { return waitsForAnotherProgram(*d); });
  }

  void raiseDeviceChange() {
    struct Handling {
      Controller& c;
      explicit Handling(Controller& controller) : c(controller) { c.handling_ = true; }
      ~Handling() {
        c.handling_ = false;
        c.keptInPass_.clear();  // what the pass gave back and did not take again is closed now
      }
    } handling(*this);
    if (onDeviceChange) onDeviceChange();
  }

  // The delivery of one device's reports on the UI thread. It holds the device only weakly (the
  // device owns its reader), and keeps it alive while the handler runs: a handler may free the
  // device (a modal box inside it runs a discovery pass) and still use it afterwards.
  HidReader::Deliver deliverTo(const std::shared_ptr<DeviceObject>& device) {
    return [this, weak = std::weak_ptr<DeviceObject>(device)](uint8_t reportId, const std::vector<uint8_t>& payload) {
      const std::shared_ptr<DeviceObject> self = weak.lock();
      const DeviceDataHandler handler = onDeviceData;  // the handler may replace onDeviceData
      if (self && handler) handler(*self, reportId, payload.data(), static_cast<uint16_t>(payload.size()));
    };
  }

  // A held device's reader saw it go. The system's notices may all have been handled before
  // that (a device that reset itself is listed again under its name at once, and a busy machine
  // wakes the reader late): without a notice of its own the device would stay unlinked until
  // some other device changed.
  HidReader::Gone noticeOfLoss() {
    return [&loop = loop_, this, controller = lifetime_.token()] {
      loop.post([this, controller] {
        if (!controller.gone()) deviceNodesChanged();
      });
    };
  }

  platform::HidBackend& backend_;
  platform::EventLoop& loop_;
  std::vector<std::shared_ptr<DeviceObject>> list_;
  std::map<std::string, platform::HidInterfaceInfo> present_;  // the last enumeration, by path
  bool handling_ = false;
  std::set<std::string> warned_;  // paths of the devices warned about
  std::set<std::string> heldWarned_;  // paths of the devices said to be held elsewhere, until held here
  std::unique_ptr<platform::Timer> recheck_;  // while a device is held elsewhere and none here
  // Handles of the devices given back during the pass now running, by path, for it to take again.
  std::map<std::string, std::unique_ptr<platform::HidHandle>> keptInPass_;
  platform::Lifetime lifetime_;  // lets posted work see a destroyed controller
};

}  // namespace

std::unique_ptr<HidController> HidController::create(platform::HidBackend& backend, platform::EventLoop& loop) {
  return std::make_unique<Controller>(backend, loop);
}

}  // namespace device
