#pragma once
// ICMP echo for the connectivity probe: IPv4 and IPv6, over a datagram ICMP socket where the
// system allows it (net.ipv4.ping_group_range), else over a raw socket (CAP_NET_RAW).
#include <functional>
#include <memory>
#include <string>

#include "platform/Echo.h"

namespace platform::linux_ {

class IcmpEchoClient : public EchoClient {
 public:
  using Log = std::function<void(const std::string&)>;
  // `log` gets the reason when no ICMP socket can be opened, once per address family; standard
  // error when not given.
  explicit IcmpEchoClient(Log log = {});
  ~IcmpEchoClient() override;

  // A host name is resolved by the system's resolver on a thread of its own, so the caller's
  // loop keeps running; a name that has not resolved after this long gives an error. Names in
  // the reserved ".invalid" domain are refused at once without asking the resolver.
  static constexpr int kResolveTimeoutMs = 2000;

  std::unique_ptr<EchoRequest> send(const std::string& host, int timeoutMs) override;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace platform::linux_
