#include "platform/linux/LoopBus.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/linux/MonotonicClock.h"

namespace platform::linux_ {

namespace {

// Milliseconds from now until `untilUs` on the monotonic clock (sd-bus's deadlines), rounded up so
// that the timer never comes before sd-bus has work.
int msUntil(uint64_t untilUs) {
  const uint64_t nowUs = monotonicUs();
  if (untilUs <= nowUs) return 0;
  const uint64_t ms = (untilUs - nowUs + 999) / 1000;
  return ms > INT32_MAX ? INT32_MAX : static_cast<int>(ms);
}

}  // namespace

LoopBus::LoopBus(FdEventLoop& loop, std::function<void()> onLost, Which which)
    : loop_(loop), onLost_(std::move(onLost)), which_(which) {}

LoopBus::~LoopBus() {
  lifetime_.end();
  close();
}

std::string LoopBus::open() {
  if (bus_) return {};
  lib_ = sdBusLibrary();
  if (!lib_) return "libsystemd.so.0 cannot be loaded";
  sd_bus* bus = nullptr;
  const int r = which_ == Which::System ? lib_->sd_bus_open_system(&bus) : lib_->sd_bus_open_user(&bus);
  if (r < 0) return std::strerror(-r);
  watch_ = loop_.watch(lib_->sd_bus_get_fd(bus), EPOLLIN, [this](uint32_t) { serve(); });
  if (!watch_) {
    lib_->sd_bus_close_unref(bus);
    return "its connection cannot be watched";
  }
  bus_ = bus;
  serveSoon();
  return {};
}

void LoopBus::serveSoon() {
  if (serving_) {
    again_ = true;
    return;
  }
  // Not at once: the caller may be in the middle of its own bookkeeping.
  loop_.post([this, bus = lifetime_.token()] {
    if (!bus.gone()) serve();
  });
}

void LoopBus::close() {
  if (serving_) {
    // A callback inside sd_bus_process: the connection goes once that returns.
    closeAfterServing_ = true;
    return;
  }
  watch_.reset();
  deadline_.reset();
  if (bus_) lib_->sd_bus_close_unref(bus_);
  bus_ = nullptr;
}

void LoopBus::serve() {
  if (!bus_ || serving_) return;
  serving_ = true;
  int r = 0;
  do {
    again_ = false;
    while (!closeAfterServing_ && (r = lib_->sd_bus_process(bus_, nullptr)) > 0) {
    }
  } while (again_ && r >= 0 && !closeAfterServing_);
  serving_ = false;
  if (closeAfterServing_) {
    closeAfterServing_ = false;
    close();
    return;
  }
  if (r < 0) {
    if (onLost_) onLost_();
    close();
    return;
  }
  rearm();
}

void LoopBus::rearm() {
  const int events = lib_->sd_bus_get_events(bus_);
  if (events >= 0) loop_.rewatch(*watch_, static_cast<uint32_t>(events));
  uint64_t until = UINT64_MAX;
  if (lib_->sd_bus_get_timeout(bus_, &until) < 0 || until == UINT64_MAX) {
    deadline_.reset();
    return;
  }
  // A new timer each time: the loop's timers are periodic, and one with the same interval as
  // before would keep its old wait. Ending the timer from its own tick is allowed.
  deadline_ = loop_.createTimer(msUntil(until), [this] { serve(); });
}

}  // namespace platform::linux_
