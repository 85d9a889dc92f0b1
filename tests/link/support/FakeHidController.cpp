#include "FakeHidController.h"

#include <algorithm>
#include <stdexcept>

#include "device/HidController.h"

namespace linktest {

class FakeHidController::Object : public device::HidDevice {
 public:
  Object(FakeHidController& owner, Unit& unit) : owner_(owner), unit_(unit) {}
  const std::string& productName() const override { return unit_.product; }
  platform::HidCaps caps() const override {
    if (owner_.onCapsRead) owner_.onCapsRead();
    return unit_.present ? unit_.caps : platform::HidCaps{};
  }
  bool held() const override { return held_; }
  std::optional<platform::HidHolder> heldByAnotherProgram() const override { return refusedBy_; }
  bool gone() const override { return !unit_.present; }
  bool write(const uint8_t* data, size_t length) override {
    // A write to a device that has left fails, unnoticed by the program.
    if (!unit_.present) return false;
    owner_.writes_.push_back({owner_.loop_.nowMs(), &unit_, std::vector<uint8_t>(data, data + length)});
    return true;
  }
  Unit& unit() { return unit_; }
  const Unit& unit() const { return unit_; }
  bool held_ = false;
  std::optional<platform::HidHolder> refusedBy_;  // who held the device at the last check-out

 private:
  FakeHidController& owner_;
  Unit& unit_;
};

FakeHidController::FakeHidController(platform::EventLoop& loop, std::vector<Write>& writes)
    : loop_(loop), writes_(writes) {}

FakeHidController::~FakeHidController() = default;

Unit& FakeHidController::preset(const std::string& name, const std::string& product) {
  units_.push_back(std::make_unique<Unit>(Unit{name, product}));
  list_.push_back(std::make_unique<Object>(*this, *units_.back()));
  return *units_.back();
}

Unit& FakeHidController::plug(const std::string& name, const std::string& product) {
  Unit& unit = preset(name, product);
  raise();
  return unit;
}

void FakeHidController::unplug(Unit& unit) {
  unit.present = false;
  // A free object of a device that left disappears; a held one stays until it is given back.
  std::erase_if(list_, [&](const std::unique_ptr<Object>& o) { return &o->unit() == &unit && !o->held_; });
  raise();
}

void FakeHidController::raise() {
  if (inEvent_) return;  // a notice while the event is handled is dropped
  inEvent_ = true;
  ++passes_;
  if (onDeviceChange) onDeviceChange();
  inEvent_ = false;
}

void FakeHidController::postFirstNotice() {
  loop_.post([this] { raise(); });
}

void FakeHidController::deviceNodesChanged() {}

void FakeHidController::enumerate(const EnumerateCallback& callback) {
  // The callback checks devices out (and could give them back), so walk by index.
  for (size_t i = 0; i < list_.size(); ++i) {
    if (!list_[i]->unit().present) continue;
    if (!callback(*list_[i], static_cast<int>(i))) return;
  }
}

device::HidDevice* FakeHidController::checkOutByIndex(int index) {
  if (index < 0 || index >= count()) return nullptr;
  Object& o = *list_[static_cast<size_t>(index)];
  if (o.held_ || !o.unit().present) return nullptr;
  o.refusedBy_ = o.unit().heldElsewhere;
  if (o.refusedBy_) {
    if (!recheck_) recheck_ = loop_.createTimer(device::kHeldElsewhereRecheckMs, [this] { recheck(); });
    return nullptr;
  }
  o.held_ = true;
  return &o;
}

void FakeHidController::holdElsewhere(Unit& unit, platform::HidHolder holder) { unit.heldElsewhere = std::move(holder); }

void FakeHidController::letGo(Unit& unit) { unit.heldElsewhere.reset(); }

bool FakeHidController::waitsForAnotherProgram(const Object& o) const {
  return o.unit().present && !o.held_ && o.refusedBy_;
}

void FakeHidController::recheck() {
  // As the controller does: only while nothing is held here, the first device found free raises
  // the event; the timer goes once nothing waits any more (the fake loop lets a tick end its own
  // timer).
  const bool waiting = std::any_of(list_.begin(), list_.end(), [&](const auto& o) { return waitsForAnotherProgram(*o); });
  if (heldCount() > 0 || !waiting) {
    recheck_.reset();
    return;
  }
  for (const auto& o : list_)
    if (waitsForAnotherProgram(*o) && !o->unit().heldElsewhere) {
      raise();
      return;
    }
}

void FakeHidController::checkIn(device::HidDevice* device) {
  auto it = std::find_if(list_.begin(), list_.end(), [&](const std::unique_ptr<Object>& o) { return o.get() == device; });
  if (it == list_.end() || !(*it)->held_) throw std::logic_error("checkIn of an object that is not held");
  Unit& unit = (*it)->unit();
  // The freed object is destroyed: a program that kept a pointer to it is caught by the sanitizer.
  if (unit.present)
    *it = std::make_unique<Object>(*this, unit);
  else
    list_.erase(it);
}

bool FakeHidController::deliver(const Unit& unit, const std::vector<uint8_t>& report) {
  device::HidDevice* held = heldObject(unit);
  if (!held || report.empty() || !onDeviceData) return false;
  onDeviceData(*held, report[0], report.data() + 1, static_cast<uint16_t>(report.size() - 1));
  return true;
}

device::HidDevice* FakeHidController::heldObject(const Unit& unit) const {
  for (const auto& o : list_)
    if (&o->unit() == &unit && o->held_) return o.get();
  return nullptr;
}

int FakeHidController::heldCount() const {
  return static_cast<int>(std::count_if(list_.begin(), list_.end(), [](const auto& o) { return o->held_; }));
}

}  // namespace linktest
