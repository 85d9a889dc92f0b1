#pragma once
// The HTTP listener that serves /metrics: prometheus-cpp's Exposer on threads of its own, which
// ask the program for its snapshot at each scrape.
#include <memory>
#include <string>

#include "metrics/ModuleAbi.h"

namespace prometheus {
class Exposer;
}

namespace metrics {

class SnapshotCollectable;

class HttpListener {
 public:
  ~HttpListener();

  // Listens where `request` says and serves what its snapshot callback gives at /metrics. nullptr
  // with `error` set (the system's reason included) when it cannot listen there: the port is
  // taken, the address is not this machine's, and so on.
  static std::unique_ptr<HttpListener> start(const korvel_metrics_listen_request& request, std::string& error);
  // The port it listens on (the one the system chose for port 0).
  int port() const { return port_; }

 private:
  HttpListener() = default;
  std::shared_ptr<SnapshotCollectable> collectable_;
  std::unique_ptr<prometheus::Exposer> exposer_;
  int port_ = 0;
  std::string host_;
};

}  // namespace metrics
