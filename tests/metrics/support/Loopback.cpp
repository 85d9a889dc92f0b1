/*
 * Opens IPv4 TCP connections to this machine for the tests and can keep a port occupied. Client
 * calls connect through connectLoopback, which aborts the process on an address outside loopback
 * before a socket exists. exchange sends and reads on one connection under a single deadline, and
 * scrape puts an HTTP request on top of it and cuts out the body. Failing to connect gives an
 * empty string or false.
 */
#include "Loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace metrics_test {

namespace {

int connectLoopback(const std::string& host, int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  // Takes dotted numbers only: a name such as localhost gives -1 and is not looked up.
  if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) return -1;
  // 127.0.0.0/8 only.
  if ((ntohl(addr.sin_addr.s_addr) >> 24) != 127) std::abort();
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::string exchange(const std::string& host, int port, const std::string& request, int timeoutMs) {
  const int fd = connectLoopback(host, port);
  if (fd < 0) return {};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  auto left = [&deadline] {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A negative timeout would make poll wait without end, so an overrun counts as 0.
    return static_cast<int>(std::max<long long>(0, ms.count()));
  };
  size_t sent = 0;
  std::string answer;
  char buffer[65536];
  // Sends and reads at once: a server may answer (and close) before a long request is through.
  while (left() > 0) {
    // POLLOUT is dropped once the request is through: the socket would stay writable, and a send
    // of 0 bytes would return 0 and end the loop before the answer came.
    pollfd p{fd, static_cast<short>(POLLIN | (sent < request.size() ? POLLOUT : 0)), 0};
    if (poll(&p, 1, left()) <= 0) break;
    if (p.revents & POLLIN) {
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      answer.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (p.revents & POLLOUT) {
      const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
      continue;
    }
    if (p.revents & (POLLERR | POLLHUP)) break;
  }
  close(fd);
  return answer;
}

bool accepts(const std::string& host, int port) {
  const int fd = connectLoopback(host, port);
  if (fd < 0) return false;
  close(fd);
  return true;
}

std::string scrape(int port, const std::string& host) {
  // An HTTP/1.0 server normally closes after its answer, which ends exchange well before the
  // timeout.
  const std::string answer = exchange(host, port, "GET /metrics HTTP/1.0\r\nHost: " + host + "\r\n\r\n");
  if (answer.rfind("HTTP/1.1 200", 0) != 0 && answer.rfind("HTTP/1.0 200", 0) != 0) return {};
  const size_t body = answer.find("\r\n\r\n");
  return body == std::string::npos ? std::string() : answer.substr(body + 4);
}

BusyPort::BusyPort() {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // Port 0 in addr lets bind choose a free port, so getsockname has to come after it to learn the
  // number.
  if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 1) != 0 ||
      getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    std::abort();
  port_ = ntohs(addr.sin_port);
}

BusyPort::~BusyPort() { close(fd_); }

}  // namespace metrics_test
