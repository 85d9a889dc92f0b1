#pragma once
// A HID backend that logs the traffic of another one, one line per report:
//   trace <ms> out <hex bytes>    a report written to a device
//   trace <ms> in <hex bytes>     a report read from a device
// <ms> is whole milliseconds of a monotonic clock since the backend was made; the bytes are the
// whole report, report ID first, two uppercase hex digits each, separated by single blanks.
// Benchmarks and checks parse these lines: keep the format as it is.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/HidBackend.h"

namespace device {

class TracingHidBackend : public platform::HidBackend {
 public:
  // Receives each finished line, newline included.
  using Sink = std::function<void(const std::string& line)>;
  // Milliseconds of a monotonic clock.
  using MsClock = std::function<int64_t()>;

  // Logs to standard error on the steady clock.
  explicit TracingHidBackend(platform::HidBackend& inner);
  // Gives each line to `sink`, on the steady clock.
  TracingHidBackend(platform::HidBackend& inner, Sink sink);
  TracingHidBackend(platform::HidBackend& inner, Sink sink, MsClock clock);

  std::vector<platform::HidInterfaceInfo> enumerate() override { return inner_.enumerate(); }
  platform::HidOpened open(const std::string& path) override;

  // One trace line; `direction` is "out" or "in".
  static std::string formatLine(int64_t ms, const char* direction, const uint8_t* data, size_t length);
  // Writes a line to standard error in one piece, so that lines of several threads never mix.
  static void writeToStderr(const std::string& line);

 private:
  friend class TracingHandle;
  struct Log {
    Log(Sink s, MsClock c, int64_t st) : sink(std::move(s)), clock(std::move(c)), start(st) {}
    Sink sink;
    MsClock clock;
    int64_t start;
    // Held from the start of a write until its line is out, and while a read's line goes out: a
    // reply that comes during the write is logged after it.
    mutable std::mutex m;
    long write(platform::HidHandle& inner, const uint8_t* data, size_t length) const;
    void read(const uint8_t* data, size_t length) const;
  };

  platform::HidBackend& inner_;
  std::shared_ptr<const Log> log_;  // shared with the handles it opened
};

}  // namespace device
