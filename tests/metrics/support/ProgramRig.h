#pragma once
// The program on fake services and virtual time, with a FleetView set up as a front end sets it
// up; and the warnings a test caught.
#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LinkRig.h"
#include "metrics/FleetView.h"
#include "platform/Diagnostics.h"
#include "support/BuiltModule.h"

namespace metrics_test {

// Catches platform::warn for the test's length.
struct Warnings {
  std::vector<std::string> lines;
  Warnings() {
    platform::setWarningSink([this](const std::string& text) { lines.push_back(text); });
  }
  ~Warnings() { platform::setWarningSink(nullptr); }
};

// The program with its FleetView; korvel.prom is written on the loop, at once.
struct ProgramRig {
  linktest::LinkRig rig;
  std::unique_ptr<metrics::FleetView> fleet;
  std::vector<std::string> info;

  void start(const app::Options& options) {
    fleet = std::make_unique<metrics::FleetView>(options, rig.process, rig.loop,
                                                 [this](const std::string& text) { info.push_back(text); },
                                                 &loadBuiltModule, metrics::ModelFeed::Config{},
                                                 [](std::function<void()> write) { write(); });
    if (fleet->observer()) rig.useObserver(*fleet->observer());
    rig.startLinked();
    fleet->start(rig.program());
  }
  ~ProgramRig() { fleet->stop(); }
  void writeSettings(const std::string& text) {
    std::ofstream(rig.process.dir + "/KV.ini", std::ios::binary) << text;
  }
  // Whether Heartbeats still go out every 500 ms.
  bool feeding() {
    rig.newFrames();
    rig.loop.advance(1000);
    const std::vector<std::string> frames = rig.newFrames();
    return std::count(frames.begin(), frames.end(), "Heartbeat") == 2;
  }
};

}  // namespace metrics_test
