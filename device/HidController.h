#pragma once
// The HID device controller: the program's view of the present HID devices, with free and held
// device objects, one reader thread per held device and a device-change event.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/Frames.h"
#include "platform/EventLoop.h"
#include "platform/HidBackend.h"

namespace device {

class HidController;

// How often a device that another program holds is looked at again while none is held here.
inline constexpr int kHeldElsewhereRecheckMs = 500;

// One entry of the controller's list. Owned by the controller; a held device stays valid until
// it is freed with HidController::checkIn.
class HidDevice : public FrameTarget {
 public:
  virtual ~HidDevice() = default;
  // The product string, read once and kept; empty when it cannot be read.
  virtual const std::string& productName() const = 0;
  virtual platform::HidCaps caps() const = 0;
  // Held by this program (checked out).
  virtual bool held() const = 0;
  // Another program held the device when this one last tried to check it out: who, as far as
  // the system tells. Nothing when it was not held elsewhere, or this program never tried.
  virtual std::optional<platform::HidHolder> heldByAnotherProgram() const = 0;
  // The device has left while it was held; the object stays listed until it is freed.
  virtual bool gone() const = 0;
  // A synchronous write of exactly `length` bytes, opening the device when needed.
  virtual bool write(const uint8_t* data, size_t length) = 0;

  // FrameTarget, for WriteFrame.
  uint16_t outputReportLength() override { return caps().outputReportByteLength; }
  void writeReport(const uint8_t* data, size_t length) override { write(data, length); }
};

class HidController {
 public:
  // `reportData` receives each input report of a held device on the UI thread: the device, the
  // report ID and the bytes after it. The reader waits until it has returned.
  using DeviceDataHandler = std::function<void(HidDevice& device, uint8_t reportId, const uint8_t* data, uint16_t size)>;
  using EnumerateCallback = std::function<bool(HidDevice& device, int index)>;

  static std::unique_ptr<HidController> create(platform::HidBackend& backend, platform::EventLoop& loop);
  virtual ~HidController() = default;

  std::function<void()> onDeviceChange;  // raised on the UI thread
  DeviceDataHandler onDeviceData;

  // Posts the controller's own first notice to the loop: the device-change event is raised once
  // from the running loop, also when no HID device is present.
  virtual void postFirstNotice() = 0;
  // A device-nodes-changed notice reached the controller (UI thread). Raises the event when the
  // set of HID devices changed; a notice that comes while the event is being handled is dropped.
  virtual void deviceNodesChanged() = 0;

  // Calls `callback` for every present device in list order; stops when it answers false.
  virtual void enumerate(const EnumerateCallback& callback) = 0;
  // Hands over the device at `index` and starts its reader, when the index is valid and the
  // device is free; otherwise null. A device that another program holds is not handed over (its
  // object says so); while such a device is listed and this program holds none, the controller
  // looks at it again every kHeldElsewhereRecheckMs and raises the device-change event once it is
  // free: the other program's end is no device change the system would announce.
  virtual HidDevice* checkOutByIndex(int index) = 0;
  // Frees a held device: stops and joins its reader (waking it even while it waits for the UI
  // thread), closes it, and replaces it by a fresh free object when it is still present.
  virtual void checkIn(HidDevice* device) = 0;
  // Entries in the list: the present devices and the held ones that have left.
  virtual int count() const = 0;
};

}  // namespace device
