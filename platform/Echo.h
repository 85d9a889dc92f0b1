#pragma once
// ICMP echo, as the connectivity probe needs it.
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

enum class EchoStatus { EchoReply, Unreachable, TimeExceeded, Timeout, Error };

struct EchoResult {
  EchoStatus status = EchoStatus::Error;
  uint32_t roundTripMs = 0;  // for a timeout, the timeout
  std::string error;         // what went wrong, for Error
};

// One echo request in flight. poll() never blocks for longer than asked.
class EchoRequest {
 public:
  virtual ~EchoRequest() = default;
  // Waits up to `waitMs` for the reply; true once the result is known (reply, failure or the
  // request's timeout has passed).
  virtual bool poll(int waitMs) = 0;
  virtual EchoResult result() const = 0;
};

class EchoClient {
 public:
  virtual ~EchoClient() = default;
  // Resolves `host` (a name or an address, never handed to a shell) and sends one echo request;
  // the timeout counts from the sending. A failure to resolve or send ends the request with
  // Error: at once, or once the resolver has answered (names may resolve while the caller polls).
  virtual std::unique_ptr<EchoRequest> send(const std::string& host, int timeoutMs) = 0;
  // A client for the echoes of one probe, released when the probe ends: it resolves each name
  // once, for all the echoes it sends there. By default its echoes go through this client.
  virtual std::unique_ptr<EchoClient> forOneProbe();
};

namespace detail {
class ForwardingEchoClient : public EchoClient {
 public:
  explicit ForwardingEchoClient(EchoClient& to) : to_(to) {}
  std::unique_ptr<EchoRequest> send(const std::string& host, int timeoutMs) override {
    return to_.send(host, timeoutMs);
  }

 private:
  EchoClient& to_;
};
}  // namespace detail

inline std::unique_ptr<EchoClient> EchoClient::forOneProbe() {
  return std::make_unique<detail::ForwardingEchoClient>(*this);
}

}  // namespace platform
