#pragma once
// Host names for the echo client, resolved by the system's resolver (getaddrinfo) on threads of
// their own, so that the caller's loop keeps running however long the name servers take. The
// resolver's own timeouts (resolv.conf) bound each lookup; nothing here cuts a slow answer short.
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::linux_ {

struct HostAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
  int family() const { return storage.ss_family; }
};

// One lookup, shared by whoever waits for it and the thread that runs it: a waiter may give up
// and go while the resolver still works.
class Resolution {
 public:
  // Waits until the answer is there or `until` has come; true once the answer is there.
  bool waitUntil(std::chrono::steady_clock::time_point until);
  bool done();
  // The addresses, or why there are none (empty on success); valid once done.
  std::vector<HostAddress> addresses();
  std::string error();

  // Ends the lookup (resolver thread, or at once for what needs no thread).
  void finish(std::vector<HostAddress> addresses, std::string error);

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  std::vector<HostAddress> addresses_;
  std::string error_;
};

class HostResolver {
 public:
  // Lookups that may run at once. A name server that never answers keeps a thread busy until the
  // resolver's own timeout; lookups of the same name share one thread, and beyond this many
  // different names a lookup fails at once, so that abandoned threads cannot pile up.
  static constexpr int kMaxThreads = 4;

  HostResolver();
  ~HostResolver();

  // An address is taken as it is; a name starts a lookup, or joins the one already running for
  // the same name. Empty names, names with a NUL and names under "invalid." fail at once.
  std::shared_ptr<Resolution> resolve(const std::string& host);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace platform::linux_
