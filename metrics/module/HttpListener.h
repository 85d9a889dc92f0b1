#pragma once
// The HTTP listener that serves /metrics: one thread of its own waiting on epoll for every
// connection, which asks the program for its snapshot at each scrape. A connection costs a few
// hundred bytes until its request comes, so idle and slow clients by the hundred neither hold up a
// scrape nor the program's memory (a thread per connection, civetweb's way, costs tens of
// kilobytes each and waits on whoever holds a thread): each request must be whole within the
// request timeout after its connection opened, the oldest unanswered connections give way when
// the connections reach their limit, and every answer closes its connection.
#include <memory>
#include <string>

#include "metrics/ModuleAbi.h"

namespace metrics {

class HttpListener {
 public:
  // The most connections kept open at once (fewer when the process may open fewer files).
  static constexpr int kMaxConnections = 2048;
  // A request's head (request line and headers) is at most this long; a longer one gets 400.
  static constexpr size_t kMaxRequestHead = 8192;

  ~HttpListener();

  // Listens where `request` says and serves what its snapshot callback gives at /metrics. nullptr
  // with `error` set (the system's reason included) when it cannot listen there: the port is
  // taken, the address is not this machine's, and so on.
  static std::unique_ptr<HttpListener> start(const korvel_metrics_listen_request& request, std::string& error);
  // The port it listens on (the one the system chose for port 0).
  int port() const { return port_; }

  struct Server;

 private:
  HttpListener() = default;
  std::unique_ptr<Server> server_;
  int port_ = 0;
};

}  // namespace metrics
