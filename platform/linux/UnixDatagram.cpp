#include "platform/linux/UnixDatagram.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace platform::linux_ {

UnixDatagram::UnixDatagram(const std::string& address) {
  const bool abstract = !address.empty() && address.front() == '@';
  // A path needs its terminating zero inside sun_path; an abstract name is counted by its length.
  if (address.empty() || address.size() > sizeof address_.sun_path - (abstract ? 0 : 1)) return;
  if (!abstract && address.front() != '/') return;
  address_.sun_family = AF_UNIX;
  address.copy(address_.sun_path, address.size());
  if (abstract) address_.sun_path[0] = '\0';
  addressLength_ = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size() + (abstract ? 0 : 1));
  fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

UnixDatagram::~UnixDatagram() {
  if (fd_ >= 0) close(fd_);
}

bool UnixDatagram::send(const iovec* pieces, size_t count) const {
  if (fd_ < 0) return false;
  msghdr message{};
  message.msg_name = const_cast<sockaddr_un*>(&address_);
  message.msg_namelen = addressLength_;
  message.msg_iov = const_cast<iovec*>(pieces);
  message.msg_iovlen = count;
  ssize_t sent;
  do sent = sendmsg(fd_, &message, MSG_NOSIGNAL);
  while (sent < 0 && errno == EINTR);
  return sent >= 0;
}

bool UnixDatagram::send(const std::string& text) const {
  iovec piece{const_cast<char*>(text.data()), text.size()};
  return send(&piece, 1);
}

}  // namespace platform::linux_
