// The HID controller over a platform HID backend. Everything here runs on the UI thread except
// the readers, which only hand reports over through the event loop.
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
  bool gone() const override { return gone_; }

  bool write(const uint8_t* data, size_t length) override {
    if (length == 0 || !ensureOpen()) return false;
    return handle_->write(data, length) == static_cast<long>(length);
  }

  // Holds the device and opens it. Returns why nothing will reach it, or "" when frames can go.
  std::string checkOut(platform::EventLoop& loop, HidReader::Deliver deliver, HidReader::Gone onGone) {
    held_ = true;
    loop_ = &loop;
    deliver_ = std::move(deliver);
    onGone_ = std::move(onGone);
    // The program goes on as linked and every write is lost unnoticed; only a warning tells the
    // user why: on Linux, usually a hidraw node without the access the udev rule gives, or a
    // report descriptor that could not be read, so that no output report length is known.
    if (!ensureOpen())
      return "cannot open the HID device \"" + product_ + "\" (" + path_ +
             ") for reading and writing: nothing reaches it; see \"The udev rule\" in README";
    if (caps().outputReportByteLength == 0)
      return "the HID device \"" + product_ + "\" (" + path_ +
             ") has no output report length (its report descriptor could not be read): nothing can be written to it";
    return {};
  }
  void markGone() { gone_ = true; }
  // The reader saw the device go, though the system may list it again by now.
  bool lost() const { return reader_ && reader_->sawDeviceGo(); }
  // Lets the reader begin to end; release() then joins it.
  void requestStop() {
    if (reader_) reader_->requestStop();
  }
  // Stops and joins the reader and closes the handle.
  void release() {
    reader_.reset();
    handle_.reset();
    held_ = false;
  }

 private:
  // Opens the device on first use; a held device starts reading once it is open.
  bool ensureOpen() {
    if (!handle_) handle_ = backend_.open(path_);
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
    const std::string trouble = device->checkOut(loop_, deliverTo(device), noticeOfLoss());
    // Once per device and run: every pass checks the device out again.
    if (!trouble.empty() && warned_.insert(device->path()).second) platform::warn(trouble);
    return device.get();
  }

  void checkIn(HidDevice* device) override {
    for (size_t i = 0; i < list_.size(); ++i) {
      if (list_[i].get() != device) continue;
      if (!list_[i]->held()) return;
      list_[i]->release();
      if (list_[i]->gone())
        list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
      else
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

  void raiseDeviceChange() {
    struct Handling {
      bool& flag;
      explicit Handling(bool& f) : flag(f) { flag = true; }
      ~Handling() { flag = false; }
    } handling(handling_);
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
  platform::Lifetime lifetime_;  // lets posted work see a destroyed controller
};

}  // namespace

std::unique_ptr<HidController> HidController::create(platform::HidBackend& backend, platform::EventLoop& loop) {
  return std::make_unique<Controller>(backend, loop);
}

}  // namespace device
