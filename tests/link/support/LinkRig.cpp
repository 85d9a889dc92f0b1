/*
 * Builds the program over fake services and turns the raw reports it writes into names a test can
 * compare. Without a given bus, the factory put into services_ creates a FakeHidController that
 * appends to writes, and the frame lists are read from that record. Over a given bus no such
 * controller is made, and the record stays empty.
 */
#include "LinkRig.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>

namespace linktest {

// Data starts at report[5] and the report ends at index 64, so callers pass at most 60 bytes.
std::vector<uint8_t> Reply(device::reply::Signature sig, std::initializer_list<uint8_t> data) {
  std::vector<uint8_t> report(65, 0);
  report[2] = sig.b1;
  report[3] = sig.b2;
  report[4] = sig.b3;
  size_t i = 5;
  for (uint8_t b : data) report[i++] = b;
  return report;
}

std::vector<uint8_t> StatisticsRecord(uint8_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute) {
  return Reply(device::reply::StatisticsRecord, {0, year, month, day, hour, minute});
}

// Matching starts at report[1], past the report ID, and bytes beyond a short report count as 0. So
// {0, 110, 120, 110, 3} gives "SetCountdown 3": the argument is the byte after the three matched.
std::string FrameName(const std::vector<uint8_t>& r) {
  auto at = [&](size_t i) -> int { return i < r.size() ? r[i] : 0; };
  auto starts = [&](const std::vector<uint8_t>& f) {
    for (size_t i = 0; i < f.size(); ++i)
      if (at(i + 1) != f[i]) return false;
    return true;
  };
  namespace f = device::frame;
  if (starts(f::ReadSettings)) return "ReadSettings";
  if (starts(f::ReadStatistics)) return "ReadStatistics";
  if (starts(f::DisableWatchdog)) return "DisableWatchdog";
  if (starts(f::ClearStatistics)) return "ClearStatistics";
  if (starts(f::BeepOn)) return "BeepOn";
  if (starts(f::BeepOff)) return "BeepOff";
  if (starts({110, 120, 110})) return "SetCountdown " + std::to_string(at(4));
  if (starts({10, 40, 30, 60})) return "TestOutput " + std::to_string(at(5));
  if (starts(f::ShutdownNotice)) {
    // The notice carries the Heartbeat's signature and nothing else.
    for (size_t i = 3; i < r.size(); ++i)
      if (r[i] != 0) return "Heartbeat";
    return "ShutdownNotice";
  }
  return "unknown";
}

LinkRig::LinkRig() : LinkRig(nullptr, nullptr) {}

LinkRig::LinkRig(platform::HidBackend& bus, platform::DeviceNotifier& busNotifier) : LinkRig(&bus, &busNotifier) {}

LinkRig::LinkRig(platform::HidBackend* bus, platform::DeviceNotifier* busNotifier)
    : services_{makeServices(bus ? *bus : hid, busNotifier ? *busNotifier : notifier, deviceClasses)} {
  services_.sessionEnd = &sessionEnd;
  if (!bus)
    services_.makeHidController = [this](platform::HidBackend&, platform::EventLoop& l) {
      auto c = std::make_unique<FakeHidController>(l, writes);
      // The program gets the ownership; bus_ only points at the controller, so bus() is usable
      // once this factory has run and until the program is destroyed.
      bus_ = c.get();
      return c;
    };
  // A folder of its own, so that handlers which store settings never meet another test's file.
  process.dir = korvel_test::makeTempDir("korvel-link").string();
  program_ = std::make_unique<app::Program>(services_);
}

LinkRig::~LinkRig() {
  // The program goes first, while its folder still exists; the error code keeps a failed removal
  // from throwing out of the destructor.
  program_.reset();
  std::error_code ec;
  std::filesystem::remove_all(process.dir, ec);
}

void LinkRig::start() {
  if (!program_->start()) std::abort();
}

std::vector<std::string> LinkRig::newFrames() {
  std::vector<std::string> names;
  // seen_ moves past each frame named, so a second call with no write in between returns an empty
  // list.
  for (; seen_ < writes.size(); ++seen_) names.push_back(FrameName(writes[seen_].bytes));
  return names;
}

std::vector<std::string> LinkRig::framesTo(const Unit& unit) const {
  std::vector<std::string> names;
  for (const Write& w : writes)
    if (w.unit == &unit) names.push_back(FrameName(w.bytes));
  return names;
}

std::vector<std::string> LinkRig::allFrames() const {
  std::vector<std::string> names;
  for (const Write& w : writes) names.push_back(FrameName(w.bytes));
  return names;
}

}  // namespace linktest
