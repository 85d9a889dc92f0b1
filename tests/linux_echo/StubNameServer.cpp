#include "StubNameServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace echo_test {
namespace {

using Clock = std::chrono::steady_clock;

struct Pending {
  Clock::time_point due;
  sockaddr_in from;
  std::vector<uint8_t> reply;
};

// The question's name as dotted text and where the question ends; false for what is no query.
bool readQuestion(const uint8_t* q, size_t size, std::string& name, size_t& end, uint16_t& type) {
  if (size < 12 || (q[2] & 0x80) || (q[4] << 8 | q[5]) != 1) return false;
  size_t at = 12;
  while (at < size && q[at] != 0) {
    const size_t length = q[at];
    if (length > 63 || at + 1 + length > size) return false;
    if (!name.empty()) name += '.';
    name.append(reinterpret_cast<const char*>(q + at + 1), length);
    at += 1 + length;
  }
  if (at + 5 > size) return false;
  type = static_cast<uint16_t>(q[at + 1] << 8 | q[at + 2]);
  end = at + 5;
  return true;
}

// The answer: 127.0.0.1 for an A query, no record (but no error either) for the others.
std::vector<uint8_t> replyTo(const uint8_t* q, size_t questionEnd, uint16_t type) {
  std::vector<uint8_t> r(q, q + questionEnd);
  r[2] = 0x81;  // a response; recursion desired
  r[3] = 0x80;  // recursion available, no error
  r[6] = r[7] = r[8] = r[9] = r[10] = r[11] = 0;
  if (type == 1) {
    r[7] = 1;
    const uint8_t answer[] = {0xc0, 12, 0, 1, 0, 1, 0, 0, 0, 0, 0, 4, 127, 0, 0, 1};
    r.insert(r.end(), std::begin(answer), std::end(answer));
  }
  return r;
}

}  // namespace

StubNameServer::StubNameServer(const std::string& address, std::chrono::milliseconds answerAfter)
    : answerAfter_(answerAfter) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(53);
  if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) {
    error_ = "not an IPv4 address: " + address;
    return;
  }
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || pipe2(stopPipe_, O_CLOEXEC) != 0) {
    error_ = "cannot serve on " + address + ":53: " + std::strerror(errno);
    return;
  }
  thread_ = std::thread([this] { serve(); });
}

StubNameServer::~StubNameServer() {
  if (thread_.joinable()) {
    const char byte = 0;
    (void)!write(stopPipe_[1], &byte, 1);
    thread_.join();
  }
  for (int fd : {fd_, stopPipe_[0], stopPipe_[1]})
    if (fd >= 0) ::close(fd);
}

std::vector<std::string> StubNameServer::aQueries() {
  std::lock_guard lock(m_);
  return aQueries_;
}

void StubNameServer::serve() {
  std::vector<Pending> pending;
  for (;;) {
    int wait = -1;
    if (!pending.empty()) {
      const auto next = pending.front().due - Clock::now();
      wait = static_cast<int>(std::max<int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(next).count()));
    }
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, wait) < 0 && errno != EINTR) return;
    if (fds[1].revents) return;
    while (!pending.empty() && pending.front().due <= Clock::now()) {
      const Pending& p = pending.front();
      ::sendto(fd_, p.reply.data(), p.reply.size(), 0, reinterpret_cast<const sockaddr*>(&p.from), sizeof p.from);
      pending.erase(pending.begin());
    }
    if (!(fds[0].revents & POLLIN)) continue;
    uint8_t query[512];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n = ::recvfrom(fd_, query, sizeof query, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLength);
    std::string name;
    size_t end = 0;
    uint16_t type = 0;
    if (n <= 0 || !readQuestion(query, static_cast<size_t>(n), name, end, type)) continue;
    if (type == 1) {
      std::lock_guard lock(m_);
      aQueries_.push_back(name);
    }
    if (answerAfter_.count() >= 0) pending.push_back({Clock::now() + answerAfter_, from, replyTo(query, end, type)});
  }
}

}  // namespace echo_test
