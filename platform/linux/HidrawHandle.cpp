#include "platform/linux/HidrawHandle.h"

#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::linux_ {
namespace {
// The largest report hidraw hands over (HID_MAX_BUFFER_SIZE); a smaller read would cut it.
constexpr size_t MaxReadChunk = 16384;
}  // namespace

HidrawHandle::HidrawHandle(int fd, std::optional<HidReportLayout> layout)
    : fd_(fd), wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), layout_(std::move(layout)), chunk_(MaxReadChunk) {
  hidraw_devinfo info{};
  messageNode_ = fd_ >= 0 && ioctl(fd_, HIDIOCGRAWINFO, &info) == 0;
}

HidrawHandle::~HidrawHandle() {
  if (fd_ >= 0) ::close(fd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

long HidrawHandle::write(const uint8_t* data, size_t length) {
  if (length == 0) return 0;
  for (;;) {
    const ssize_t n = ::write(fd_, data, length);
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? -1 : long(n);
  }
}

void HidrawHandle::wake() {
  const uint64_t one = 1;
  // The counter only needs to be non-zero; a full counter already wakes the reader.
  [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

size_t HidrawHandle::nextReportSize(size_t length) const {
  if (pending_.empty()) return 0;
  if (!layout_) return std::min(pending_.size(), length);
  if (!layout_->usesReportIds) {
    // On the wire the report has no ID byte; the caller's length counts the 0 put in front.
    const size_t need = length - 1;
    return pending_.size() >= need ? need : 0;
  }
  const size_t payload = layout_->inputPayloadBytes[pending_[0]];
  // An ID the descriptor does not name: take what has come, since its length is unknown.
  if (payload == 0) return std::min(pending_.size(), length);
  const size_t need = std::min(1 + payload, length);
  return pending_.size() >= need ? need : 0;
}

HidReadStatus HidrawHandle::read(uint8_t* buffer, size_t length, size_t& got) {
  got = 0;
  const bool prefixZero = layout_ && !layout_->usesReportIds;
  for (;;) {
    if (length > (prefixZero ? 1u : 0u)) {
      const size_t size = messageNode_ ? std::min(pending_.size(), length - prefixZero) : nextReportSize(length);
      if (size > 0) {
        // Short reports are padded with zeros to the full input length, as Windows hands them over.
        std::memset(buffer, 0, length);
        std::copy_n(pending_.begin(), size, buffer + prefixZero);
        pending_.erase(pending_.begin(), messageNode_ ? pending_.end() : pending_.begin() + long(size));
        got = length;
        return HidReadStatus::Report;
      }
    } else {
      pending_.clear();  // nothing fits a report of no length
    }

    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return HidReadStatus::Gone;
    }
    if (fds[1].revents & POLLIN) {
      uint64_t count = 0;
      [[maybe_unused]] ssize_t n = ::read(wakeFd_, &count, sizeof count);
      return HidReadStatus::Woken;
    }
    if (fds[0].revents & POLLIN) {
      const ssize_t n = ::read(fd_, chunk_.data(), chunk_.size());
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return HidReadStatus::Gone;  // ENODEV, EIO: the device has left
      pending_.insert(pending_.end(), chunk_.begin(), chunk_.begin() + n);
      continue;
    }
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return HidReadStatus::Gone;
  }
}

}  // namespace platform::linux_
