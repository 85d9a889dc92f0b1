#pragma once
// A plain TCP client for the listener tests, for loopback addresses only: every call refuses any
// other address, so no test can send anything off this machine.
#include <string>

namespace metrics_test {

// Connects to host:port, sends `request` whole (as much as the peer takes) and reads until the
// peer closes or `timeoutMs` have passed; what came back. Empty when no connection was made.
std::string exchange(const std::string& host, int port, const std::string& request, int timeoutMs = 3000);
// Whether a connection to host:port is accepted.
bool accepts(const std::string& host, int port);
// GET /metrics over HTTP/1.0: the body, when the answer was 200; else empty.
std::string scrape(int port, const std::string& host = "127.0.0.1");

// A socket listening on 127.0.0.1 at a port the system chose, for "port in use".
class BusyPort {
 public:
  BusyPort();
  ~BusyPort();
  BusyPort(const BusyPort&) = delete;
  BusyPort& operator=(const BusyPort&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace metrics_test
