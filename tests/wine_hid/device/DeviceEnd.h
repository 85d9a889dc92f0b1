#pragma once
// The device end of one hidraw node on the test bed: every output report that arrives, with the
// time it arrived, and the firmware model's answers written back spaced apart (winebus reads the
// node in one read of up to 1024 bytes, and the pty behind it joins reports written back to back).
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "sim/SimWatchdog.h"

namespace winehid {

using Clock = std::chrono::steady_clock;

struct Arrival {
  Clock::time_point at;
  sim::FrameKind kind;
};

class DeviceEnd {
 public:
  // `fd`: the device end of the node; `inputLength`: the payload bytes of one input report as the
  // node delivers it (no report ID for a device without IDs); 0 for a device that never answers.
  DeviceEnd(int fd, sim::SimWatchdog::Config config, size_t inputLength);
  ~DeviceEnd();
  DeviceEnd(const DeviceEnd&) = delete;
  DeviceEnd& operator=(const DeviceEnd&) = delete;

  std::vector<Arrival> arrivals() const;
  // Waits until `n` reports have arrived or `timeout` passed; says whether they have.
  bool waitFor(size_t n, Clock::duration timeout) const;
  size_t bytesSeen() const;

 private:
  void readLoop();
  void answerLoop();

  const int fd_;
  const size_t inputLength_;
  sim::SimWatchdog model_;
  mutable std::mutex m_;
  mutable std::condition_variable changed_;
  std::vector<Arrival> arrivals_;
  std::deque<std::vector<uint8_t>> answers_;
  size_t bytes_ = 0;
  bool stop_ = false;
  std::thread reader_;
  std::thread answerer_;
};

}  // namespace winehid
