#pragma once
// The reader thread of one held HID device: reads input reports and hands each one to the UI
// thread, waiting until it has been handled there.
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/HidBackend.h"
#include "platform/Stop.h"

namespace device {

class HidReader {
 public:
  // Runs on the UI thread for each report read: its report ID and the bytes after it. The payload
  // belongs to the call: the reader has moved on to the next read only after it returned.
  using Deliver = std::function<void(uint8_t reportId, const std::vector<uint8_t>& payload)>;

  // Runs on the reader's thread once it has seen the device go.
  using Gone = std::function<void()>;

  // Starts reading `handle` in reports of `inputLength` bytes (report ID included). The handle
  // must outlive the reader.
  HidReader(platform::HidHandle& handle, size_t inputLength, platform::EventLoop& loop, Deliver deliver,
            Gone onGone = {});
  // Stops and joins, as stop() does.
  ~HidReader();
  HidReader(const HidReader&) = delete;
  HidReader& operator=(const HidReader&) = delete;

  // Asks the thread to end, wakes it from a blocked read and from a wait for the UI thread, and
  // joins it. Safe on the UI thread, also from inside a delivery of this very reader.
  void stop();
  // Asks the thread to end and wakes it, without waiting: lets several readers end at once.
  void requestStop();
  // The device has gone from under the reader, which has ended. Safe from any thread.
  bool sawDeviceGo() const { return sawGone_; }

 private:
  void run(const platform::StopToken& stop);

  platform::HidHandle& handle_;
  const size_t inputLength_;
  platform::EventLoop& loop_;
  const Deliver deliver_;
  const Gone onGone_;
  std::atomic<bool> sawGone_{false};
  platform::StopSource stop_;
  std::thread thread_;  // last: starts once everything it reads is in place
};

}  // namespace device
