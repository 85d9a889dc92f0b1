#pragma once
// Plays the network for one echo: catches the client's request to 127.0.0.1 on a raw socket of
// the test's own network namespace and sends back what a router or host might, stray packets
// included.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace echo_test {

class IcmpInjector {
 public:
  IcmpInjector();
  ~IcmpInjector();
  std::string error() const { return error_; }

  // Waits (bounded) for the client's echo request; false when none came.
  bool catchRequest();
  // Answers the caught request: an echo reply, optionally with the sequence number or the
  // payload's first byte changed, so that it is not an answer to that request.
  void sendReply(int sequenceDelta = 0, uint8_t payloadXor = 0);
  // An ICMP error of `type` (3 unreachable, 11 time exceeded) quoting the caught request.
  void sendError(uint8_t type, uint8_t code);

 private:
  void send(std::vector<uint8_t> icmp);
  int fd_ = -1;
  std::string error_;
  std::vector<uint8_t> request_;  // IP header and ICMP message as caught
};

}  // namespace echo_test
