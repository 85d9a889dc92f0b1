#pragma once
// What the program tells an onlooker (the metrics of a fleet view) about events that leave no
// lasting trace in the window model: frames written, reports handled, reboot requests, echoes.
// Everything is called on the UI thread, from inside the handler where it happened; an observer
// must not call back into the program from here.
#include <array>
#include <cstdint>

#include "device/Frames.h"

namespace app {

class ProgramObserver {
 public:
  virtual ~ProgramObserver() = default;
  // A frame went to the active device (the write's result is not known, as nowhere else).
  virtual void frameWritten(device::FrameKind) {}
  // A report of a watchdog device has been handled; `payload` is InPayload after it.
  virtual void reportHandled(device::ReplyKind, const std::array<int32_t, 68>& /*payload*/) {}
  // The forced reboot was asked for; `accepted` is the system's answer.
  virtual void rebootRequested(bool /*accepted*/) {}
  // One echo of the probe ended: answered with its round-trip time, or not.
  virtual void echoDone(bool /*answered*/, uint32_t /*roundTripMs*/) {}
};

}  // namespace app
