#pragma once
// The program as app::Program builds it, on fake services and virtual time, with the controller
// double in place of the real HID controller, or with the real controller over a given bus.
#include <initializer_list>
#include <string>
#include <vector>

#include "FakeHidController.h"
#include "app/Program.h"
#include "platform/fake/FakeSessionEnd.h"
#include "tests/support/FakePlatform.h"

namespace linktest {

inline constexpr const char* kKorvel = "HID KORVEL";

// A report as the device sends it: report ID 0, payload byte 0, the signature, data from payload
// index 4, zeros up to the 65-byte input report.
std::vector<uint8_t> Reply(device::reply::Signature sig, std::initializer_list<uint8_t> data = {});
std::vector<uint8_t> StatisticsRecord(uint8_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute);
// The frame a write carried, by name ("Heartbeat", "SetCountdown 3", "TestOutput 130", …).
std::string FrameName(const std::vector<uint8_t>& report);

class LinkRig : public korvel_test::FakePlatform {
 public:
  LinkRig();
  // The real HID controller over `bus`, told of device changes by `busNotifier`; bus() and the write
  // record are not used then.
  LinkRig(platform::HidBackend& bus, platform::DeviceNotifier& busNotifier);
  ~LinkRig();

  platform::fake::FakeSessionEnd sessionEnd;
  std::vector<Write> writes;

  // Puts `s` in place of the fake session end; before start().
  void useSessionEnd(platform::SessionEnd& s) { services_.sessionEnd = &s; }
  // Who hears the link ticks (a service manager's watchdog); before start().
  void useLiveness(platform::Liveness& l) { services_.liveness = &l; }
  // Tells `o` what the program reports to an observer; before start().
  void useObserver(app::ProgramObserver& o) { services_.observer = &o; }
  // Creates the three windows; the first discovery pass is pending in the loop until it runs.
  void start();
  // start(), then the first pass.
  void startAndRun() {
    start();
    loop.drain();
  }
  // Runs with one watchdog device present and lets the first tick after the link go by (its
  // frames are consumed: newFrames() starts empty).
  Unit& startLinked() {
    start();
    Unit& unit = bus().preset("korvel", kKorvel);
    loop.drain();
    loop.advance(10);
    newFrames();
    return unit;
  }
  app::TMainForm& form() { return *program_->MainForm(); }
  app::Program& program() { return *program_; }
  // Destroys the windows, as the end of the program does.
  void endProgram() { program_.reset(); }
  device::THID& chooser() { return *program_->HID(); }
  FakeHidController& bus() { return *bus_; }

  // Names of the frames written since the last call (or since start), in order.
  std::vector<std::string> newFrames();
  // Names of every frame written to `unit` since start.
  std::vector<std::string> framesTo(const Unit& unit) const;
  std::vector<std::string> allFrames() const;

 private:
  LinkRig(platform::HidBackend* bus, platform::DeviceNotifier* busNotifier);

  app::Services services_;
  std::unique_ptr<app::Program> program_;
  FakeHidController* bus_ = nullptr;
  size_t seen_ = 0;
};

}  // namespace linktest
