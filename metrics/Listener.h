#pragma once
// The HTTP listener that serves /metrics: prometheus-cpp's Exposer on threads of its own, which
// only ever read the shared snapshot.
#include <memory>
#include <string>

#include "app/ListenAddress.h"
#include "metrics/Snapshot.h"

namespace prometheus {
class Exposer;
}

namespace metrics {

class SnapshotCollectable;

class Listener {
 public:
  ~Listener();
  // A request must have arrived whole this long after its connection opened, so that a client
  // that sends nothing cannot hold one of the two threads.
  static constexpr int kRequestTimeoutMs = 5000;

  // Listens at `address` and serves `shared` at /metrics. nullptr with `error` set (the system's
  // reason included) when it cannot listen there: the port is taken, the address is not this
  // machine's, and so on.
  static std::unique_ptr<Listener> start(const app::ListenAddress& address, const SharedSnapshot& shared,
                                         std::string& error, int requestTimeoutMs = kRequestTimeoutMs);
  // The port it listens on (the one the system chose for port 0).
  int port() const { return port_; }

 private:
  Listener() = default;
  std::shared_ptr<SnapshotCollectable> collectable_;
  std::unique_ptr<prometheus::Exposer> exposer_;
  int port_ = 0;
  std::string host_;
};

}  // namespace metrics
