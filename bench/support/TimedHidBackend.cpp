#include "bench/support/TimedHidBackend.h"

#include <algorithm>

#include "device/Frames.h"
#include "sim/SimWatchdog.h"

namespace bench {
namespace {

bool startsWith(const uint8_t* data, size_t length, const std::vector<uint8_t>& frameBytes) {
  if (length < frameBytes.size() + 1) return false;
  return std::equal(frameBytes.begin(), frameBytes.end(), data + 1);
}

// The Heartbeat shares its first bytes with the ShutdownNotice; only it carries a date.
bool isHeartbeat(const uint8_t* data, size_t length) {
  if (!startsWith(data, length, device::frame::ShutdownNotice)) return false;
  return std::any_of(data + 3, data + std::min<size_t>(length, 10), [](uint8_t b) { return b != 0; });
}

class TimedHandle : public platform::HidHandle {
 public:
  TimedHandle(std::unique_ptr<platform::HidHandle> inner, HeartbeatStats& stats, int id)
      : inner_(std::move(inner)), stats_(stats), id_(id) {}

  long write(const uint8_t* data, size_t length) override {
    const int64_t at = HeartbeatStats::nowUs();  // when it went out
    const long written = inner_->write(data, length);
    if (written < 0) return written;  // nothing reached the device
    if (isHeartbeat(data, length))
      stats_.heartbeat(id_, at);
    else if (startsWith(data, length, device::frame::ReadSettings))
      stats_.readSettings(id_, at);
    return written;
  }
  platform::HidReadStatus read(uint8_t* buffer, size_t length, size_t& got) override {
    return inner_->read(buffer, length, got);
  }
  void wake() override { inner_->wake(); }

 private:
  std::unique_ptr<platform::HidHandle> inner_;
  HeartbeatStats& stats_;
  int id_;
};

}  // namespace

TimedHidBackend::TimedHidBackend(platform::HidBackend& inner, HeartbeatStats& stats) : inner_(inner), stats_(stats) {}

std::vector<platform::HidInterfaceInfo> TimedHidBackend::enumerate() {
  std::vector<platform::HidInterfaceInfo> infos = inner_.enumerate();
  watchdogPaths_.clear();
  for (const auto& info : infos)
    if (info.product == sim::SimWatchdog::kProduct) watchdogPaths_.push_back(info.path);
  return infos;
}

platform::HidOpened TimedHidBackend::open(const std::string& path) {
  const int64_t at = HeartbeatStats::nowUs();
  platform::HidOpened opened = inner_.open(path);
  if (opened.status != platform::HidOpened::Status::Opened) return opened;
  const bool watchdog = std::find(watchdogPaths_.begin(), watchdogPaths_.end(), path) != watchdogPaths_.end();
  if (!watchdog) return opened;
  const int id = nextHandle_++;
  stats_.linked(id, at);
  return platform::HidOpened::opened(std::make_unique<TimedHandle>(std::move(opened.handle), stats_, id));
}

}  // namespace bench
