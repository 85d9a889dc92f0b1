#include "metrics/Listener.h"

#include <CivetServer.h>
#include <prometheus/exposer.h>

#include <vector>

#include "metrics/Exposition.h"

namespace metrics {

namespace {
// Two threads answer scrapes: one Prometheus and a person with curl at once. A request must
// arrive whole within the timeout, so that a client that sends nothing cannot hold a thread.
constexpr const char* kThreads = "2";
constexpr const char* kRequestTimeoutMs = "5000";

// civetweb says why it could not start only through its log callback, which it calls on the
// starting thread; later calls, on its own threads (a malformed request), are dropped.
thread_local std::string* startLog = nullptr;

int keepLogLine(const mg_connection*, const char* message) {
  if (startLog && message) {
    if (!startLog->empty()) *startLog += "; ";
    *startLog += message;
  }
  return 1;  // handled: nothing goes to standard error
}
}  // namespace

Listener::~Listener() = default;

std::unique_ptr<Listener> Listener::start(const app::ListenAddress& address, const SharedSnapshot& shared,
                                          std::string& error) {
  std::unique_ptr<Listener> listener(new Listener);
  CivetCallbacks callbacks;
  callbacks.log_message = &keepLogLine;
  std::string log;
  startLog = &log;
  try {
    listener->exposer_ = std::make_unique<prometheus::Exposer>(
        std::vector<std::string>{"listening_ports", address.text(), "num_threads", kThreads, "request_timeout_ms",
                                 kRequestTimeoutMs},
        &callbacks);
  } catch (const std::exception& e) {
    if (log.empty()) log = e.what();
  }
  startLog = nullptr;
  if (!listener->exposer_) {
    error = "cannot listen on " + address.text() + ": " + log;
    return nullptr;
  }
  listener->collectable_ = std::make_shared<SnapshotCollectable>(shared);
  listener->exposer_->RegisterCollectable(listener->collectable_);
  const std::vector<int> ports = listener->exposer_->GetListeningPorts();
  listener->port_ = ports.empty() ? address.port : ports.front();
  return listener;
}

}  // namespace metrics
