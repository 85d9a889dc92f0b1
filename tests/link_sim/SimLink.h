#pragma once
// The program with the real HID controller over the simulated bus, on virtual time. Watchdogs
// answer at once, on the UI thread that writes to them; their replies come back through the
// controller's reader threads, which hand them to the loop: a test pumps the loop until what it
// waits for has happened, with a bounded wait.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LinkRig.h"
#include "sim/SimHidBus.h"
#include "sim/SimWatchdog.h"

namespace linksim {

using Frames = std::vector<std::string>;

// The stored resets of the watchdogs in these tests, and their lines in the statistics list.
inline const std::vector<sim::StoredReset> kResets{{2024, 3, 5, 7, 9}, {2024, 11, 18, 23, 41}, {2025, 1, 1, 0, 5}};
inline const std::vector<std::string> kResetLines{"24г./март/5 дата /7 ч.9мин.", "24г./ноябрь/18 дата /23 ч.41мин.",
                                                  "25г./январь/1 дата /0 ч.5мин."};

class SimLink {
 public:
  sim::SimHidBus bus;  // first: the program stops listening to it when it goes
  linktest::LinkRig rig{bus, bus};

  app::TMainForm& form() { return rig.form(); }

  // A watchdog on the loop's virtual time: beep on, countdown index 4, firmware 12, kResets.
  std::shared_ptr<sim::SimWatchdog> makeWatchdog() {
    sim::SimWatchdog::Config config;
    config.beep = true;
    config.countdownIndex = 4;
    config.firmwareVersion = 12;
    config.resets = kResets;
    config.clock = [this] { return rig.loop.nowMs(); };
    return std::make_shared<sim::SimWatchdog>(std::move(config));
  }

  // Runs posted work (the reader threads' deliveries, the bus's notices) until `done` holds;
  // false when it still does not after a few seconds of real time.
  bool pumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      rig.loop.drain();
      if (done()) return true;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      rig.loop.waitForPosted(static_cast<int>(left.count()));
    }
  }

  // Waits until every report the device at `path` has sent so far has been handled: the device
  // sends a marker after them, and one device's reports are handled in the order sent. The marker
  // matches no reply, so it changes nothing but InPayload and the trace list.
  bool settle(const std::string& path) {
    const auto n = static_cast<uint8_t>(++markers_);
    bus.sendInput(path, linktest::Reply({1, 2, 3}, {n}));
    return pumpUntil([&] {
      const auto& p = form().InPayload;
      return p[1] == 1 && p[2] == 2 && p[3] == 3 && p[4] == n;
    });
  }

  // Names of the frames written to the device at `path` since the last call for it.
  Frames newFrames(const std::string& path) {
    const std::vector<std::vector<uint8_t>> written = bus.written(path);
    Frames names;
    for (size_t& seen = seen_[path]; seen < written.size(); ++seen) names.push_back(linktest::FrameName(written[seen]));
    return names;
  }
  // The last report written to the device at `path`.
  std::vector<uint8_t> lastWritten(const std::string& path) {
    const std::vector<std::vector<uint8_t>> written = bus.written(path);
    return written.empty() ? std::vector<uint8_t>{} : written.back();
  }

  // Starts with the devices plugged so far and runs the first discovery pass.
  void start() {
    rig.start();
    rig.loop.drain();
  }
  // A device plugged or unplugged: the notice reaches the loop, which runs the pass.
  void runPass() { rig.loop.drain(); }

  // start(), then the first tick after the link and every reply to it, from `path`.
  void startLinked(const std::string& path) {
    start();
    rig.loop.advance(10);
    settle(path);
    newFrames(path);
  }

 private:
  int markers_ = 0;
  std::map<std::string, size_t> seen_;
};

}  // namespace linksim
