#pragma once
// The HTTP listener that serves /metrics, as the program holds it: the module's listener on
// threads of its own, which only ever read the shared snapshot (a copy at each scrape).
#include <memory>
#include <string>

#include "app/ListenAddress.h"
#include "metrics/Module.h"
#include "metrics/Snapshot.h"

namespace metrics {

class Listener {
 public:
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  // A request must have arrived whole this long after its connection opened, so that a client
  // that sends nothing cannot hold one of the two threads.
  static constexpr int kRequestTimeoutMs = 5000;

  // Listens at `address` with `module` and serves `shared` at /metrics. nullptr with `error` set
  // (the system's reason included) when it cannot listen there: the port is taken, the address is
  // not this machine's, and so on. `module` and `shared` outlive the listener.
  static std::unique_ptr<Listener> start(const Module& module, const app::ListenAddress& address,
                                         const SharedSnapshot& shared, std::string& error,
                                         int requestTimeoutMs = kRequestTimeoutMs);
  // The port it listens on (the one the system chose for port 0).
  int port() const { return port_; }

 private:
  Listener(const Module& module, const SharedSnapshot& shared) : module_(module), shared_(shared) {}
  static int lendSnapshot(void* self, korvel_metrics_receive_fn receive, void* sink);

  const Module& module_;
  const SharedSnapshot& shared_;
  korvel_metrics_listener* handle_ = nullptr;
  int port_ = 0;
};

}  // namespace metrics
