#include "device/HidReader.h"

#include <algorithm>

#include "platform/ThreadStack.h"

namespace device {

HidReader::HidReader(platform::HidHandle& handle, size_t inputLength, platform::EventLoop& loop, Deliver deliver,
                     Gone onGone)
    : handle_(handle),
      inputLength_(inputLength),
      loop_(loop),
      deliver_(std::move(deliver)),
      onGone_(std::move(onGone)),
      thread_([this] { run(stop_.token()); }) {}

HidReader::~HidReader() { stop(); }

void HidReader::requestStop() {
  // The stop request comes first: a read woken before it would otherwise just read again.
  stop_.requestStop();
  handle_.wake();
}

void HidReader::stop() {
  requestStop();
  if (thread_.joinable()) thread_.join();
}

void HidReader::run(const platform::StopToken& stop) {
  // The reader waits for reports all its life.
  platform::giveBackUnusedStack();
  std::vector<uint8_t> buffer(inputLength_);
  while (!stop.stopRequested()) {
    size_t got = 0;
    const platform::HidReadStatus status = handle_.read(buffer.data(), buffer.size(), got);
    if (status == platform::HidReadStatus::Gone) {
      sawGone_ = true;  // the next notice makes the controller drop the device
      if (onGone_) onGone_();
      return;
    }
    if (status != platform::HidReadStatus::Report || got == 0) continue;
    const uint8_t reportId = buffer[0];
    // The posted work owns its copy: a stopped wait returns while the work may still be queued.
    std::vector<uint8_t> payload(buffer.begin() + 1, buffer.begin() + static_cast<std::ptrdiff_t>(std::min(got, buffer.size())));
    loop_.invokeAndWait([deliver = deliver_, reportId, payload = std::move(payload)] { deliver(reportId, payload); },
                        stop);
  }
}

}  // namespace device
