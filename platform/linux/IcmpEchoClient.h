#pragma once
// ICMP echo for the connectivity probe: IPv4 and IPv6, over a datagram ICMP socket where the
// system allows it (net.ipv4.ping_group_range), else over a raw socket (CAP_NET_RAW).
#include <functional>
#include <memory>
#include <string>

#include "platform/Echo.h"
#include "platform/linux/HostResolver.h"

namespace platform::linux_ {

class IcmpEchoClient : public EchoClient {
 public:
  using Log = std::function<void(const std::string&)>;
  // `log` gets the reason when no ICMP socket can be opened, once per address family; standard
  // error when not given.
  explicit IcmpEchoClient(Log log = {});
  ~IcmpEchoClient() override;

  // A host name is resolved by the system's resolver on a thread of its own (HostResolver), so
  // the caller's loop keeps running while it waits, however long the answer takes; the echo's
  // timeout counts from the sending. Each echo resolves its name anew.
  std::unique_ptr<EchoRequest> send(const std::string& host, int timeoutMs) override;
  // The echoes of one probe share one lookup of each name.
  std::unique_ptr<EchoClient> forOneProbe() override;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<HostResolver> resolver_;
};

}  // namespace platform::linux_
