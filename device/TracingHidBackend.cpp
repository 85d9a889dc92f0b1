#include "device/TracingHidBackend.h"

#include <chrono>
#include <cstdio>

namespace device {
namespace {

int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

long TracingHidBackend::Log::write(platform::HidHandle& inner, const uint8_t* data, size_t length) const {
  std::lock_guard lock(m);
  const int64_t ms = clock() - start;  // when it went out
  const long written = inner.write(data, length);
  if (written >= 0) sink(formatLine(ms, "out", data, length));  // a failed write put nothing on the wire
  return written;
}

void TracingHidBackend::Log::read(const uint8_t* data, size_t length) const {
  std::lock_guard lock(m);
  sink(formatLine(clock() - start, "in", data, length));
}

class TracingHandle : public platform::HidHandle {
 public:
  TracingHandle(std::unique_ptr<platform::HidHandle> inner, std::shared_ptr<const TracingHidBackend::Log> log)
      : inner_(std::move(inner)), log_(std::move(log)) {}

  long write(const uint8_t* data, size_t length) override { return log_->write(*inner_, data, length); }
  platform::HidReadStatus read(uint8_t* buffer, size_t length, size_t& got) override {
    const platform::HidReadStatus status = inner_->read(buffer, length, got);
    if (status == platform::HidReadStatus::Report) log_->read(buffer, got);
    return status;
  }
  void wake() override { inner_->wake(); }

 private:
  std::unique_ptr<platform::HidHandle> inner_;
  std::shared_ptr<const TracingHidBackend::Log> log_;
};

TracingHidBackend::TracingHidBackend(platform::HidBackend& inner) : TracingHidBackend(inner, writeToStderr, steadyMs) {}

TracingHidBackend::TracingHidBackend(platform::HidBackend& inner, Sink sink)
    : TracingHidBackend(inner, std::move(sink), steadyMs) {}

TracingHidBackend::TracingHidBackend(platform::HidBackend& inner, Sink sink, MsClock clock)
    : inner_(inner), log_(std::make_shared<Log>(std::move(sink), clock, clock())) {}

platform::HidOpened TracingHidBackend::open(const std::string& path) {
  platform::HidOpened result = inner_.open(path);
  if (result.status != platform::HidOpened::Status::Opened) return result;
  return platform::HidOpened::opened(std::make_unique<TracingHandle>(std::move(result.handle), log_));
}

std::string TracingHidBackend::formatLine(int64_t ms, const char* direction, const uint8_t* data, size_t length) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string line = "trace " + std::to_string(ms) + " " + direction;
  line.reserve(line.size() + 3 * length + 1);
  for (size_t i = 0; i < length; ++i) {
    line += ' ';
    line += kHex[data[i] >> 4];
    line += kHex[data[i] & 0x0F];
  }
  line += '\n';
  return line;
}

void TracingHidBackend::writeToStderr(const std::string& line) {
  // Standard error is unbuffered: one fwrite is one write of the whole line, made under the
  // stream's lock.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace device
