#pragma once
// Where the metrics listener listens: ADDRESS:PORT, [IPv6]:PORT, or a bare PORT, which means the
// loopback interface only, so that nothing is offered to the network unless the user says so.
#include <optional>
#include <string>

namespace app {

struct ListenAddress {
  std::string host;  // numeric: 127.0.0.1, 0.0.0.0, ::1, ::
  int port = 0;      // 0 lets the system choose a free port
  bool ipv6 = false;
  // host:port, with the IPv6 host in brackets.
  std::string text() const;
};

// Parses the user's text; nullopt with `error` set when it names no address and port.
std::optional<ListenAddress> parseListenAddress(const std::string& text, std::string& error);

}  // namespace app
