#include "platform/linux/IcmpEchoClient.h"

#include "platform/Diagnostics.h"

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace platform::linux_ {

struct IcmpEchoClient::Shared {
  Log log;
  std::mutex m;
  bool loggedV4 = false;
  bool loggedV6 = false;
  uint16_t rawIdentifier = 0;  // raw sockets see every ICMP packet: ours carry this identifier
  uint16_t sequence = 0;
  std::mt19937_64 random{std::random_device{}()};

  void logOnce(int family, const std::string& reason) {
    std::lock_guard lock(m);
    bool& logged = family == AF_INET6 ? loggedV6 : loggedV4;
    if (logged) return;
    logged = true;
    log(reason);
  }
};

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr size_t kHeaderSize = 8;
constexpr size_t kCookieSize = 8;
// Windows' ping sends 32 bytes; ours start with a random cookie that no stray packet carries.
constexpr size_t kPayloadSize = 32;
constexpr std::string_view kFiller = "abcdefghijklmnopqrstuvwx";
static_assert(kCookieSize + kFiller.size() == kPayloadSize);

using Address = HostAddress;

EchoResult errorResult(std::string what) { return {EchoStatus::Error, 0, std::move(what)}; }

class Socket {
 public:
  Socket() = default;
  Socket(int fd, bool datagram) : fd_(fd), datagram_(datagram) {}
  Socket(Socket&& o) noexcept : fd_(std::exchange(o.fd_, -1)), datagram_(o.datagram_) {}
  Socket& operator=(Socket&& o) noexcept {
    std::swap(fd_, o.fd_);
    datagram_ = o.datagram_;
    return *this;
  }
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }
  bool datagram() const { return datagram_; }

 private:
  int fd_ = -1;
  bool datagram_ = false;
};

// A datagram ICMP socket where ping_group_range admits the user's group, else a raw one.
std::optional<Socket> openSocket(int family, std::string& why) {
  const int protocol = family == AF_INET6 ? int{IPPROTO_ICMPV6} : int{IPPROTO_ICMP};
  const char* familyName = family == AF_INET6 ? "IPv6" : "IPv4";
  int fd = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
  if (fd >= 0) {
    Socket s(fd, true);
    // ICMP errors about our echoes reach a datagram socket only through its error queue.
    const int on = 1;
    if (family == AF_INET6)
      setsockopt(fd, SOL_IPV6, IPV6_RECVERR, &on, sizeof on);
    else
      setsockopt(fd, SOL_IP, IP_RECVERR, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    return s;
  }
  const int datagramErrno = errno;
  fd = ::socket(family, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
  if (fd >= 0) {
    Socket s(fd, false);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    if (family == AF_INET6) {
      // Neighbour discovery and the rest of ICMPv6 need not wake us.
      icmp6_filter filter;
      ICMP6_FILTER_SETBLOCKALL(&filter);
      ICMP6_FILTER_SETPASS(ICMP6_ECHO_REPLY, &filter);
      ICMP6_FILTER_SETPASS(ICMP6_DST_UNREACH, &filter);
      ICMP6_FILTER_SETPASS(ICMP6_TIME_EXCEEDED, &filter);
      setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter);
    }
    return s;
  }
  why = std::string("no ICMP socket for ") + familyName + ": datagram socket: " + std::strerror(datagramErrno) +
        " (net.ipv4.ping_group_range does not admit this user's group); raw socket: " + std::strerror(errno) +
        " (needs CAP_NET_RAW); every echo to " + familyName + " hosts fails";
  return std::nullopt;
}

uint16_t checksum(const uint8_t* data, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < size; i += 2) sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
  if (size % 2) sum += static_cast<uint32_t>(data[size - 1] << 8);
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The echo request as sent, and how to recognise what answers it.
struct SentEcho {
  int family = AF_INET;
  bool datagram = false;  // the kernel then sets the identifier and hands us only our replies
  uint16_t identifier = 0;
  uint16_t sequence = 0;
  std::array<uint8_t, kHeaderSize + kPayloadSize> packet{};

  uint8_t requestType() const { return family == AF_INET6 ? ICMP6_ECHO_REQUEST : 8; }
  uint8_t replyType() const { return family == AF_INET6 ? ICMP6_ECHO_REPLY : 0; }

  void build(uint64_t cookie) {
    packet[0] = requestType();
    packet[4] = static_cast<uint8_t>(identifier >> 8);
    packet[5] = static_cast<uint8_t>(identifier);
    packet[6] = static_cast<uint8_t>(sequence >> 8);
    packet[7] = static_cast<uint8_t>(sequence);
    std::memcpy(packet.data() + kHeaderSize, &cookie, kCookieSize);
    std::memcpy(packet.data() + kHeaderSize + kCookieSize, kFiller.data(), kFiller.size());
    // The kernel fills in the ICMPv6 checksum itself (it covers the addresses).
    if (family == AF_INET) {
      const uint16_t sum = checksum(packet.data(), packet.size());
      packet[2] = static_cast<uint8_t>(sum >> 8);
      packet[3] = static_cast<uint8_t>(sum);
    }
  }

  // The start of one of our requests, as quoted back by an ICMP error.
  bool isOurRequest(const uint8_t* icmp, size_t size) const {
    return size >= kHeaderSize && icmp[0] == requestType() && read16(icmp + 6) == sequence &&
           (datagram || read16(icmp + 4) == identifier);
  }

  // What an ICMP message received on the socket says about our echo; nothing for anything else
  // (other programs' traffic on a raw socket, our own request looped back, late replies).
  std::optional<EchoStatus> classify(const uint8_t* data, size_t size) const {
    if (family == AF_INET && !datagram) {  // raw IPv4 sockets deliver the IP header too
      if (size < 20) return std::nullopt;
      const size_t ihl = static_cast<size_t>(data[0] & 0x0f) * 4;
      if (ihl < 20 || ihl > size) return std::nullopt;
      data += ihl;
      size -= ihl;
    }
    if (size < kHeaderSize) return std::nullopt;
    if (data[0] == replyType()) {
      const bool ours = read16(data + 6) == sequence && (datagram || read16(data + 4) == identifier) &&
                        size == packet.size() &&
                        std::memcmp(data + kHeaderSize, packet.data() + kHeaderSize, kPayloadSize) == 0;
      return ours ? std::optional(EchoStatus::EchoReply) : std::nullopt;
    }
    const std::optional<EchoStatus> kind = errorKind(data[0]);
    if (!kind || datagram) return std::nullopt;
    const uint8_t* quoted = data + kHeaderSize;
    size_t quotedSize = size - kHeaderSize;
    if (family == AF_INET) {
      if (quotedSize < 20 || quoted[9] != IPPROTO_ICMP) return std::nullopt;
      const size_t ihl = static_cast<size_t>(quoted[0] & 0x0f) * 4;
      if (ihl < 20 || ihl > quotedSize) return std::nullopt;
      quoted += ihl;
      quotedSize -= ihl;
    } else {
      if (quotedSize < 40 || quoted[6] != IPPROTO_ICMPV6) return std::nullopt;
      quoted += 40;
      quotedSize -= 40;
    }
    return isOurRequest(quoted, quotedSize) ? kind : std::nullopt;
  }

  std::optional<EchoStatus> errorKind(uint8_t type) const {
    if (family == AF_INET6) {
      if (type == ICMP6_DST_UNREACH) return EchoStatus::Unreachable;
      if (type == ICMP6_TIME_EXCEEDED) return EchoStatus::TimeExceeded;
      return std::nullopt;
    }
    if (type == 3) return EchoStatus::Unreachable;
    if (type == 11) return EchoStatus::TimeExceeded;
    return std::nullopt;
  }
};

std::optional<EchoStatus> icmpErrorKind(const sock_extended_err& e) {
  if (e.ee_origin == SO_EE_ORIGIN_ICMP) {
    if (e.ee_type == 3) return EchoStatus::Unreachable;
    if (e.ee_type == 11) return EchoStatus::TimeExceeded;
  } else if (e.ee_origin == SO_EE_ORIGIN_ICMP6) {
    if (e.ee_type == ICMP6_DST_UNREACH) return EchoStatus::Unreachable;
    if (e.ee_type == ICMP6_TIME_EXCEEDED) return EchoStatus::TimeExceeded;
  }
  return std::nullopt;
}

// One received datagram with its control messages (receive stamp, extended error).
struct Message {
  std::array<uint8_t, 1500> data{};
  alignas(cmsghdr) std::array<char, 512> control{};
  iovec iov{};
  msghdr header{};

  ssize_t receive(int fd, int flags) {
    iov = {data.data(), data.size()};
    header = {};
    header.msg_iov = &iov;
    header.msg_iovlen = 1;
    header.msg_control = control.data();
    header.msg_controllen = control.size();
    return ::recvmsg(fd, &header, flags);
  }
};

class IcmpEchoRequest : public EchoRequest {
 public:
  IcmpEchoRequest(std::shared_ptr<IcmpEchoClient::Shared> shared, std::shared_ptr<Resolution> resolution,
                  int timeoutMs)
      : shared_(std::move(shared)), timeoutMs_(std::max(0, timeoutMs)), resolution_(std::move(resolution)) {
    advanceResolution();
  }

  bool poll(int waitMs) override {
    const SteadyClock::time_point until = SteadyClock::now() + std::chrono::milliseconds(std::max(0, waitMs));
    while (!result_) {
      if (resolution_) {
        if (!waitForResolution(until)) return false;
        continue;
      }
      receivePending();
      if (result_) break;
      const SteadyClock::time_point now = SteadyClock::now();
      if (now >= replyDeadline_) {
        finish(EchoStatus::Timeout, static_cast<uint32_t>(timeoutMs_));
        break;
      }
      if (now >= until) return false;
      pollfd p{socket_.fd(), POLLIN, 0};
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::min(until, replyDeadline_) - now);
      if (::poll(&p, 1, static_cast<int>(wait.count())) < 0 && errno != EINTR)
        result_ = errorResult(std::string("waiting for the echo reply: ") + std::strerror(errno));
    }
    return true;
  }

  EchoResult result() const override { return result_.value_or(EchoResult{}); }

 private:
  // Waits for the resolver until `until`; false when it is still working then.
  bool waitForResolution(SteadyClock::time_point until) {
    resolution_->waitUntil(until);
    advanceResolution();
    return !resolution_ || SteadyClock::now() < until;
  }

  // Takes the resolver's answer when it is there, and sends the echo.
  void advanceResolution() {
    if (!resolution_->done()) return;
    const std::vector<Address> addresses = resolution_->addresses();
    const std::string error = resolution_->error();
    resolution_.reset();
    if (!error.empty()) {
      result_ = errorResult(error);
      return;
    }
    sendTo(addresses);
  }

  void sendTo(const std::vector<Address>& addresses) {
    std::string why;
    for (const Address& address : addresses) {
      std::optional<Socket> s = openSocket(address.family(), why);
      if (!s) {
        shared_->logOnce(address.family(), why);
        continue;
      }
      socket_ = std::move(*s);
      sendEcho(address);
      return;
    }
    result_ = errorResult(why.empty() ? "no address to send to" : why);
  }

  void sendEcho(const Address& address) {
    sent_.family = address.family();
    sent_.datagram = socket_.datagram();
    uint64_t cookie = 0;
    {
      std::lock_guard lock(shared_->m);
      sent_.identifier = shared_->rawIdentifier;
      sent_.sequence = ++shared_->sequence;
      cookie = shared_->random();
    }
    sent_.build(cookie);
    clock_gettime(CLOCK_REALTIME, &sentWall_);
    sentAt_ = SteadyClock::now();
    replyDeadline_ = sentAt_ + std::chrono::milliseconds(timeoutMs_);
    const ssize_t n = ::sendto(socket_.fd(), sent_.packet.data(), sent_.packet.size(), 0,
                               reinterpret_cast<const sockaddr*>(&address.storage), address.length);
    if (n < 0) result_ = errorResult(std::string("sending the echo request: ") + std::strerror(errno));
  }

  // Reads whatever has arrived, errors about our echo first.
  void receivePending() {
    if (socket_.datagram()) readErrorQueue();
    Message m;
    while (!result_) {
      const ssize_t n = m.receive(socket_.fd(), MSG_DONTWAIT);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        // A pending socket error: an ICMP error the error queue did not explain.
        if (errno == EHOSTUNREACH || errno == ENETUNREACH) {
          finish(EchoStatus::Unreachable, elapsedMs(nullptr));
          return;
        }
        result_ = errorResult(std::string("receiving the echo reply: ") + std::strerror(errno));
        return;
      }
      if (const std::optional<EchoStatus> kind = sent_.classify(m.data.data(), static_cast<size_t>(n)))
        finish(*kind, elapsedMs(&m.header));
    }
  }

  void readErrorQueue() {
    Message m;
    while (!result_) {
      const ssize_t n = m.receive(socket_.fd(), MSG_ERRQUEUE | MSG_DONTWAIT);
      if (n < 0) return;
      if (!sent_.isOurRequest(m.data.data(), static_cast<size_t>(n))) continue;
      for (cmsghdr* c = CMSG_FIRSTHDR(&m.header); c; c = CMSG_NXTHDR(&m.header, c)) {
        const bool recverr = (c->cmsg_level == SOL_IP && c->cmsg_type == IP_RECVERR) ||
                             (c->cmsg_level == SOL_IPV6 && c->cmsg_type == IPV6_RECVERR);
        if (!recverr) continue;
        sock_extended_err e;
        std::memcpy(&e, CMSG_DATA(c), sizeof e);
        const std::optional<EchoStatus> kind = icmpErrorKind(e);
        if (kind)
          finish(*kind, elapsedMs(&m.header));
        else
          result_ = errorResult(std::string("echo request failed: ") + std::strerror(static_cast<int>(e.ee_errno)));
        break;
      }
    }
  }

  // The round trip up to the kernel's receive stamp when there is one, so a reply read late (the
  // caller was busy) keeps its true time; else up to now.
  uint32_t elapsedMs(msghdr* msg) const {
    if (msg)
      for (cmsghdr* c = CMSG_FIRSTHDR(msg); c; c = CMSG_NXTHDR(msg, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
          timespec at;
          std::memcpy(&at, CMSG_DATA(c), sizeof at);
          const int64_t ns = (at.tv_sec - sentWall_.tv_sec) * 1'000'000'000LL + (at.tv_nsec - sentWall_.tv_nsec);
          return static_cast<uint32_t>(std::max<int64_t>(0, ns / 1'000'000));
        }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - sentAt_).count();
    return static_cast<uint32_t>(std::max<int64_t>(0, ms));
  }

  // An answer that came after the timeout is a timeout: the wait would have ended before it.
  void finish(EchoStatus kind, uint32_t roundTripMs) {
    if (roundTripMs > static_cast<uint32_t>(timeoutMs_))
      result_ = EchoResult{EchoStatus::Timeout, static_cast<uint32_t>(timeoutMs_), {}};
    else
      result_ = EchoResult{kind, roundTripMs, {}};
  }

  std::shared_ptr<IcmpEchoClient::Shared> shared_;
  int timeoutMs_;
  std::shared_ptr<Resolution> resolution_;  // while the name resolves
  Socket socket_;
  SentEcho sent_;
  timespec sentWall_{};
  SteadyClock::time_point sentAt_{};
  SteadyClock::time_point replyDeadline_{};
  std::optional<EchoResult> result_;
};

// The echoes of one probe: each name is looked up once, by the first echo that goes there.
class ProbeEchoClient : public EchoClient {
 public:
  ProbeEchoClient(std::shared_ptr<IcmpEchoClient::Shared> shared, std::shared_ptr<HostResolver> resolver)
      : shared_(std::move(shared)), resolver_(std::move(resolver)) {}

  std::unique_ptr<EchoRequest> send(const std::string& host, int timeoutMs) override {
    std::shared_ptr<Resolution>& lookup = lookups_[host];
    if (!lookup) lookup = resolver_->resolve(host);
    return std::make_unique<IcmpEchoRequest>(shared_, lookup, timeoutMs);
  }

 private:
  std::shared_ptr<IcmpEchoClient::Shared> shared_;
  std::shared_ptr<HostResolver> resolver_;
  std::map<std::string, std::shared_ptr<Resolution>> lookups_;
};

}  // namespace

IcmpEchoClient::IcmpEchoClient(Log log)
    : shared_(std::make_shared<Shared>()), resolver_(std::make_shared<HostResolver>()) {
  shared_->log = log ? std::move(log) : Log([](const std::string& reason) { platform::warn(reason); });
  shared_->rawIdentifier = static_cast<uint16_t>(shared_->random());
}

IcmpEchoClient::~IcmpEchoClient() = default;

std::unique_ptr<EchoRequest> IcmpEchoClient::send(const std::string& host, int timeoutMs) {
  return std::make_unique<IcmpEchoRequest>(shared_, resolver_->resolve(host), timeoutMs);
}

std::unique_ptr<EchoClient> IcmpEchoClient::forOneProbe() {
  return std::make_unique<ProbeEchoClient>(shared_, resolver_);
}

}  // namespace platform::linux_
