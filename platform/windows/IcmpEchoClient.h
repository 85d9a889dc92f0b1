#pragma once
// ICMP echo through Windows' ICMP helper (IcmpSendEcho2, Icmp6SendEcho2): no raw socket, no
// administrator. Each request completes through an event that poll() waits on, so the probe's
// loop keeps running while it waits; a name is resolved (GetAddrInfoW) on a thread of its own.
#include "platform/Echo.h"

namespace platform::windows {

class IcmpEchoClient : public EchoClient {
 public:
  IcmpEchoClient();
  ~IcmpEchoClient() override;
  std::unique_ptr<EchoRequest> send(const std::string& host, int timeoutMs) override;
};

}  // namespace platform::windows
