/*
 * Plays a device on one descriptor with two threads. The reader gathers bytes into whole output
 * reports, hands each to the firmware model and records its time and kind. The model's answers go
 * through the sender callback into a queue, which the second thread writes back with a pause after
 * each. One mutex guards the records, the queue and the stop flag, and one condition variable
 * wakes both the answering thread and waitFor.
 */
#include "DeviceEnd.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "HidTestbed.h"

namespace winehid {

namespace {
// Output reports arrive with the report-ID byte first: 65 bytes for the watchdog's 64.
constexpr size_t kOutputReport = sim::SimWatchdog::kCaps.outputReportByteLength;
}  // namespace

DeviceEnd::DeviceEnd(int fd, sim::SimWatchdog::Config config, size_t inputLength)
    : fd_(fd), inputLength_(inputLength), model_(std::move(config)) {
  model_.limitHistory(1);
  model_.setSender([this](const std::vector<uint8_t>& report) {
    if (inputLength_ == 0) return;
    std::lock_guard lock(m_);
    // Keeps the last inputLength_ bytes, dropping whatever precedes the payload; a report must be
    // at least that long.
    answers_.emplace_back(report.end() - static_cast<std::ptrdiff_t>(inputLength_), report.end());
    changed_.notify_all();
  });
  // The threads start last, once the model and its sender are set up.
  reader_ = std::thread([this] { readLoop(); });
  answerer_ = std::thread([this] { answerLoop(); });
}

DeviceEnd::~DeviceEnd() {
  {
    std::lock_guard lock(m_);
    stop_ = true;
    changed_.notify_all();
  }
  reader_.join();
  answerer_.join();
}

void DeviceEnd::readLoop() {
  std::vector<uint8_t> pending;
  for (;;) {
    {
      std::lock_guard lock(m_);
      if (stop_) return;
    }
    const hidtest::Bytes got = hidtest::readExactly(fd_, kOutputReport - pending.size(), 100);
    if (got.empty()) continue;
    pending.insert(pending.end(), got.begin(), got.end());
    {
      std::lock_guard lock(m_);
      bytes_ += got.size();
    }
    if (pending.size() < kOutputReport) continue;
    // Called without m_ held, because the sender locks it and a std::mutex cannot be locked twice
    // by one thread.
    model_.receive(pending.data(), pending.size());
    const auto kind = model_.received().back().kind;
    pending.clear();
    std::lock_guard lock(m_);
    arrivals_.push_back({Clock::now(), kind});
    changed_.notify_all();
  }
}

void DeviceEnd::answerLoop() {
  std::unique_lock lock(m_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || !answers_.empty(); });
    if (stop_) return;
    const std::vector<uint8_t> answer = std::move(answers_.front());
    answers_.pop_front();
    lock.unlock();
    hidtest::writeAll(fd_, answer);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    lock.lock();
  }
}

std::vector<Arrival> DeviceEnd::arrivals() const {
  std::lock_guard lock(m_);
  return arrivals_;
}

bool DeviceEnd::waitFor(size_t n, Clock::duration timeout) const {
  std::unique_lock lock(m_);
  return changed_.wait_for(lock, timeout, [&] { return arrivals_.size() >= n; });
}

size_t DeviceEnd::bytesSeen() const {
  std::lock_guard lock(m_);
  return bytes_;
}

}  // namespace winehid
