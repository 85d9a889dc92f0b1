#include "IcmpInjector.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace echo_test {
namespace {

uint16_t checksum(const std::vector<uint8_t>& d) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < d.size(); i += 2) sum += static_cast<uint32_t>(d[i] << 8 | d[i + 1]);
  if (d.size() % 2) sum += static_cast<uint32_t>(d.back() << 8);
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

void setChecksum(std::vector<uint8_t>& icmp) {
  icmp[2] = icmp[3] = 0;
  const uint16_t sum = checksum(icmp);
  icmp[2] = static_cast<uint8_t>(sum >> 8);
  icmp[3] = static_cast<uint8_t>(sum);
}

}  // namespace

IcmpInjector::IcmpInjector() {
  fd_ = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd_ < 0) error_ = std::string("raw socket: ") + std::strerror(errno);
}

IcmpInjector::~IcmpInjector() {
  if (fd_ >= 0) ::close(fd_);
}

bool IcmpInjector::catchRequest() {
  for (int i = 0; i < 50 && fd_ >= 0; ++i) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    uint8_t buf[1500];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n < 28) continue;
    const size_t ihl = static_cast<size_t>(buf[0] & 0x0f) * 4;
    if (static_cast<size_t>(n) < ihl + 8 || buf[ihl] != 8) continue;  // echo requests only
    request_.assign(buf, buf + n);
    return true;
  }
  return false;
}

void IcmpInjector::sendReply(int sequenceDelta, uint8_t payloadXor) {
  const size_t ihl = static_cast<size_t>(request_[0] & 0x0f) * 4;
  std::vector<uint8_t> icmp(request_.begin() + static_cast<long>(ihl), request_.end());
  icmp[0] = 0;
  const auto sequence = static_cast<uint16_t>((icmp[6] << 8 | icmp[7]) + sequenceDelta);
  icmp[6] = static_cast<uint8_t>(sequence >> 8);
  icmp[7] = static_cast<uint8_t>(sequence);
  if (icmp.size() > 8) icmp[8] ^= payloadXor;
  send(std::move(icmp));
}

void IcmpInjector::sendError(uint8_t type, uint8_t code) {
  const size_t ihl = static_cast<size_t>(request_[0] & 0x0f) * 4;
  std::vector<uint8_t> icmp{type, code, 0, 0, 0, 0, 0, 0};
  // The offending datagram's IP header and its first eight bytes, as routers quote it.
  icmp.insert(icmp.end(), request_.begin(), request_.begin() + static_cast<long>(ihl + 8));
  send(std::move(icmp));
}

void IcmpInjector::send(std::vector<uint8_t> icmp) {
  setChecksum(icmp);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::sendto(fd_, icmp.data(), icmp.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
    error_ = std::string("sendto: ") + std::strerror(errno);
}

}  // namespace echo_test
