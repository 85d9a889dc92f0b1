#pragma once
// A datagram socket that sends to one AF_UNIX address, the way systemd's notification and journal
// sockets are spoken to: a file system path, or a name in Linux's abstract namespace when the
// address starts with '@'. Sends never block the caller: a full queue of the peer fails the send.
#include <sys/socket.h>
#include <sys/un.h>

#include <string>

struct iovec;

namespace platform::linux_ {

class UnixDatagram {
 public:
  // Refuses (ok() false) an empty address, one too long for AF_UNIX, or no socket to be had.
  explicit UnixDatagram(const std::string& address);
  ~UnixDatagram();
  UnixDatagram(const UnixDatagram&) = delete;
  UnixDatagram& operator=(const UnixDatagram&) = delete;

  bool ok() const { return fd_ >= 0; }
  // One datagram of the pieces in order; false when it did not go (no listener, queue full ...).
  bool send(const iovec* pieces, size_t count) const;
  bool send(const std::string& text) const;

 private:
  int fd_ = -1;
  sockaddr_un address_{};
  socklen_t addressLength_ = 0;
};

}  // namespace platform::linux_
