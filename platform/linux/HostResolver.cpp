#include "platform/linux/HostResolver.h"

#include <netdb.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

namespace platform::linux_ {

bool Resolution::waitUntil(std::chrono::steady_clock::time_point until) {
  std::unique_lock lock(m_);
  return cv_.wait_until(lock, until, [this] { return done_; });
}

bool Resolution::done() {
  std::lock_guard lock(m_);
  return done_;
}

std::vector<HostAddress> Resolution::addresses() {
  std::lock_guard lock(m_);
  return addresses_;
}

std::string Resolution::error() {
  std::lock_guard lock(m_);
  return error_;
}

void Resolution::finish(std::vector<HostAddress> addresses, std::string error) {
  std::lock_guard lock(m_);
  addresses_ = std::move(addresses);
  error_ = std::move(error);
  done_ = true;
  cv_.notify_all();
}

// What the lookup threads share with the resolver; it outlives the resolver while they run.
struct HostResolver::Shared {
  std::mutex m;
  int running = 0;
  std::map<std::string, std::weak_ptr<Resolution>> inFlight;
};

namespace {

std::vector<HostAddress> toAddresses(const addrinfo* list) {
  std::vector<HostAddress> out;
  for (const addrinfo* a = list; a; a = a->ai_next) {
    if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) || a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    HostAddress address;
    std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
    address.length = a->ai_addrlen;
    out.push_back(address);
  }
  return out;
}

addrinfo hintsFor(int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;  // any one type, so each address comes once
  hints.ai_flags = flags;
  return hints;
}

void lookUp(const std::string& host, Resolution& r) {
  const addrinfo hints = hintsFor(0);
  addrinfo* list = nullptr;
  const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &list);
  if (rc != 0) {
    r.finish({}, "cannot resolve " + host + ": " + gai_strerror(rc));
    return;
  }
  std::vector<HostAddress> addresses = toAddresses(list);
  freeaddrinfo(list);
  r.finish(addresses, addresses.empty() ? "no IPv4 or IPv6 address for " + host : std::string());
}

// Names under "invalid." never resolve (RFC 6761): answering at once spares the network a query.
bool inReservedInvalidDomain(std::string_view host) {
  if (host.ends_with('.')) host.remove_suffix(1);
  constexpr std::string_view tld = "invalid";
  if (host.size() < tld.size()) return false;
  const std::string_view tail = host.substr(host.size() - tld.size());
  const bool match = std::equal(tail.begin(), tail.end(), tld.begin(),
                                [](char a, char b) { return (a | 0x20) == b; });
  return match && (host.size() == tld.size() || host[host.size() - tld.size() - 1] == '.');
}

std::shared_ptr<Resolution> failed(std::string why) {
  auto r = std::make_shared<Resolution>();
  r->finish({}, std::move(why));
  return r;
}

}  // namespace

HostResolver::HostResolver() : shared_(std::make_shared<Shared>()) {}
HostResolver::~HostResolver() = default;

std::shared_ptr<Resolution> HostResolver::resolve(const std::string& host) {
  if (host.empty()) return failed("no host given");
  if (host.find('\0') != std::string::npos) return failed("host name holds a NUL character");
  if (inReservedInvalidDomain(host)) return failed("cannot resolve " + host + ": reserved name that never resolves");
  const addrinfo hints = hintsFor(AI_NUMERICHOST);
  addrinfo* list = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &list) == 0) {
    auto r = std::make_shared<Resolution>();
    r->finish(toAddresses(list), {});
    freeaddrinfo(list);
    return r;
  }

  std::lock_guard lock(shared_->m);
  if (const auto it = shared_->inFlight.find(host); it != shared_->inFlight.end())
    if (std::shared_ptr<Resolution> running = it->second.lock()) return running;
  if (shared_->running >= kMaxThreads)
    return failed("cannot resolve " + host + ": " + std::to_string(kMaxThreads) +
                  " other host names are still being resolved (the name server does not answer)");
  auto r = std::make_shared<Resolution>();
  try {
    std::thread([shared = shared_, r, host] {
      lookUp(host, *r);
      std::lock_guard done(shared->m);
      --shared->running;
      if (const auto it = shared->inFlight.find(host); it != shared->inFlight.end() && it->second.lock() == r)
        shared->inFlight.erase(it);
    }).detach();
  } catch (const std::system_error& e) {
    return failed(std::string("cannot start the resolver: ") + e.what());
  }
  ++shared_->running;
  shared_->inFlight[host] = r;
  return r;
}

}  // namespace platform::linux_
