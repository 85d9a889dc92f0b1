#include "metrics/module/HttpListener.h"

#include <CivetServer.h>
#include <prometheus/collectable.h>
#include <prometheus/exposer.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "metrics/SnapshotAbi.h"
#include "metrics/module/Exposition.h"

namespace metrics {

// What the listener collects: the program's snapshot at each scrape, copied while the program
// lends it.
class SnapshotCollectable : public prometheus::Collectable {
 public:
  SnapshotCollectable(korvel_metrics_snapshot_fn snapshot, void* context) : snapshot_(snapshot), context_(context) {}
  std::vector<prometheus::MetricFamily> Collect() const override {
    Received received;
    if (snapshot_(context_, &receive, &received) != 0 || !received.ok) return {};
    return families(received.snapshot);
  }

 private:
  struct Received {
    Snapshot snapshot;
    bool ok = false;
  };
  // Runs inside the program's call: nothing may leave it by exception.
  static void receive(void* sink, const korvel_metrics_snapshot* lent) {
    auto* received = static_cast<Received*>(sink);
    try {
      received->snapshot = copyOf(*lent);
      received->ok = true;
    } catch (...) {
      received->ok = false;
    }
  }
  korvel_metrics_snapshot_fn snapshot_;
  void* context_;
};

namespace {
// Two threads answer scrapes: one Prometheus and a person with curl at once.
constexpr const char* kThreads = "2";
// civetweb's feature bit for IPv6 (Debian 12 builds it without).
constexpr unsigned kFeatureIpv6 = 8;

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
// Opens and closes one connection to host:port (IPv4), answering nothing.
void knock(const std::string& host, int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) return;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  close(fd);
}
}  // namespace

HttpListener::~HttpListener() {
  // civetweb's listening thread looks at its stop flag only between waits of two seconds for a
  // connection, or when one comes: knock until it has gone, so that the program ends at once.
  std::atomic<bool> stopped{false};
  const std::string host = host_ == "0.0.0.0" ? "127.0.0.1" : host_;
  std::thread knocker([&stopped, &host, port = port_] {
    while (!stopped.load()) {
      knock(host, port);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  exposer_.reset();
  stopped = true;
  knocker.join();
}

std::unique_ptr<HttpListener> HttpListener::start(const korvel_metrics_listen_request& request, std::string& error) {
  const std::string where = request.listening_ports;
  if (request.ipv6 && !mg_check_feature(kFeatureIpv6)) {
    error = "cannot listen on " + where + ": the HTTP library here has no IPv6; give an IPv4 address";
    return nullptr;
  }
  std::unique_ptr<HttpListener> listener(new HttpListener);
  CivetCallbacks callbacks;
  callbacks.log_message = &keepLogLine;
  std::string log;
  startLog = &log;
  try {
    listener->exposer_ = std::make_unique<prometheus::Exposer>(
        std::vector<std::string>{"listening_ports", where, "num_threads", kThreads, "request_timeout_ms",
                                 std::to_string(request.request_timeout_ms)},
        &callbacks);
  } catch (const std::exception& e) {
    if (log.empty()) log = e.what();
  }
  startLog = nullptr;
  if (!listener->exposer_) {
    error = "cannot listen on " + where + ": " + log;
    return nullptr;
  }
  listener->collectable_ = std::make_shared<SnapshotCollectable>(request.snapshot, request.context);
  listener->exposer_->RegisterCollectable(listener->collectable_);
  const std::vector<int> ports = listener->exposer_->GetListeningPorts();
  listener->port_ = ports.empty() ? request.port : ports.front();
  listener->host_ = request.host;
  return listener;
}

}  // namespace metrics
