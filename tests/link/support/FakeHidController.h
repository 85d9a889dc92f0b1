#pragma once
// A HID controller double with the semantics the window logic relies on: a list in plug order,
// free and held device objects, check-out by index, a fresh object for a device given back while
// still present, and a device-change event only when the set of devices changed. Every write is
// recorded with the loop's virtual time; reports reach onDeviceData as the reader would hand them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/HidController.h"
#include "platform/EventLoop.h"

namespace linktest {

// One physical device on the fake bus; device objects come and go, this stays.
struct Unit {
  std::string name;     // for messages only
  std::string product;  // the HID product string
  platform::HidCaps caps{65, 65, 0};
  bool present = true;
  // Another program holds the device: this one's check-out is refused, naming it.
  std::optional<platform::HidHolder> heldElsewhere{};
};

struct Write {
  int64_t atMs;
  const Unit* unit;
  std::vector<uint8_t> bytes;  // exactly what was written, report ID first
};

class FakeHidController : public device::HidController {
 public:
  FakeHidController(platform::EventLoop& loop, std::vector<Write>& writes);
  ~FakeHidController() override;

  // The fake bus. plug/unplug change the set and raise the event at once (on the UI thread).
  Unit& plug(const std::string& name, const std::string& product);
  void unplug(Unit& unit);
  // Adds devices without raising the event: the set present before the first notice.
  Unit& preset(const std::string& name, const std::string& product);
  // Another program takes the device, or lets it go. Neither is a device change the system
  // announces: the controller looks at such a device again every device::kHeldElsewhereRecheckMs
  // while it holds none, and raises the event once it is free.
  void holdElsewhere(Unit& unit, platform::HidHolder holder = {});
  void letGo(Unit& unit);
  // The reader of `unit`'s held object reads `report` (report ID first). False when not held.
  bool deliver(const Unit& unit, const std::vector<uint8_t>& report);
  // The held object of `unit`, or null.
  device::HidDevice* heldObject(const Unit& unit) const;
  int heldCount() const;
  int passes() const { return passes_; }
  // Runs at each capabilities read of any device object.
  std::function<void()> onCapsRead;

  void postFirstNotice() override;
  void deviceNodesChanged() override;
  void enumerate(const EnumerateCallback& callback) override;
  device::HidDevice* checkOutByIndex(int index) override;
  void checkIn(device::HidDevice* device) override;
  int count() const override { return static_cast<int>(list_.size()); }

 private:
  class Object;
  void raise();
  void recheck();
  bool waitsForAnotherProgram(const Object& o) const;

  platform::EventLoop& loop_;
  std::vector<Write>& writes_;
  std::vector<std::unique_ptr<Unit>> units_;
  std::vector<std::unique_ptr<Object>> list_;
  bool inEvent_ = false;
  int passes_ = 0;
  std::unique_ptr<platform::Timer> recheck_;
};

}  // namespace linktest
