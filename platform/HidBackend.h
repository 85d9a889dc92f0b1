#pragma once
// The operating system's HID interfaces, as the HID controller needs them. One implementation per
// platform (platform/linux: hidraw over libudev) and a simulated bus (sim/).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Report lengths as Windows reports a device's capabilities: bytes of the largest report of each
// kind plus one byte for the report ID; 0 where the device has no report of that kind.
struct HidCaps {
  uint16_t inputReportByteLength = 0;
  uint16_t outputReportByteLength = 0;
  uint16_t featureReportByteLength = 0;
};

struct HidInterfaceInfo {
  std::string path;                    // stable identity of the interface while it is present
  std::optional<std::string> product;  // UTF-8; nothing when it cannot be read
  std::optional<HidCaps> caps;         // nothing when the capabilities cannot be read
};

enum class HidReadStatus { Report, Woken, Gone };

// The program that holds a device this one may not have, as far as the system tells: on Linux
// the process that holds the node's lock and the user it runs as; Windows tells neither.
struct HidHolder {
  std::optional<long> pid;
  std::optional<std::string> user;
  bool operator==(const HidHolder&) const = default;
};

// An open HID interface. write() and read() may run on different threads; wake() from any thread.
class HidHandle {
 public:
  virtual ~HidHandle() = default;
  // Writes one output report, report ID first. Returns the bytes written, or -1.
  virtual long write(const uint8_t* data, size_t length) = 0;
  // Blocks until one input report arrives (report ID first: devices without report IDs get a 0 in
  // front), wake() is called, or the device is gone. `length` is the input report length.
  virtual HidReadStatus read(uint8_t* buffer, size_t length, size_t& got) = 0;
  // Makes a blocked or the next read() return Woken.
  virtual void wake() = 0;
};

// What an open gave: a handle, or why there is none. "Held elsewhere" is said by the open
// itself, at the moment it is refused, never guessed later from an error number.
class HidOpened {
 public:
  enum class Status { Opened, HeldElsewhere, Failed };

  static HidOpened opened(std::unique_ptr<HidHandle> handle) {
    if (!handle) return failed();
    HidOpened o(Status::Opened);
    o.handle = std::move(handle);
    return o;
  }
  static HidOpened heldElsewhere(HidHolder holder = {}) {
    HidOpened o(Status::HeldElsewhere);
    o.holder = std::move(holder);
    return o;
  }
  static HidOpened failed() { return HidOpened(Status::Failed); }

  Status status;
  std::unique_ptr<HidHandle> handle;  // set exactly when Opened
  HidHolder holder;                   // when HeldElsewhere: who holds it, where the system tells

 private:
  explicit HidOpened(Status s) : status(s) {}
};

class HidBackend {
 public:
  virtual ~HidBackend() = default;
  // The present HID interfaces in the system's enumeration order.
  virtual std::vector<HidInterfaceInfo> enumerate() = 0;
  // Opens an interface for reading and writing, for this handle alone: while it is open no other
  // program, of whichever user, session or service, opens the device for writing, and an open
  // of a device that another program holds is refused as HeldElsewhere (a second open of this
  // program's own is refused the same way). enumerate() still tells the product string and the
  // capabilities of a held device. Failed: no access, gone, or not openable at all.
  virtual HidOpened open(const std::string& path) = 0;
};

// Device-nodes-changed notices (any device of the system arrived or left). The callback may run
// on any thread; the program posts the notice to the UI thread and broadcasts it.
class DeviceNotifier {
 public:
  virtual ~DeviceNotifier() = default;
  virtual void start(std::function<void()> onNodesChanged) = 0;
  virtual void stop() = 0;
};

}  // namespace platform
