/*
 * Connects the module's HTTP listener to the shared snapshot. start() gives the module a callback
 * with the new object as its context, and at each scrape lendSnapshot() hands over a fresh copy.
 * Destroying the object stops the listener.
 */
#include "metrics/Listener.h"

#include "metrics/SnapshotAbi.h"

namespace metrics {

Listener::~Listener() {
  // handle_ is null when start() could not listen, and there is nothing to stop.
  if (handle_) module_.api().stop(handle_);
}

// Called on the module's threads at each scrape.
int Listener::lendSnapshot(void* self, korvel_metrics_receive_fn receive, void* sink) {
  try {
    const Snapshot copy = static_cast<const Listener*>(self)->shared_.copy();
    // Made from copy, which must stay alive until receive() returns.
    const korvel_metrics_snapshot lent = lend(copy);
    receive(sink, &lent);
    return 0;
  } catch (...) {
    return 1;  // no copy (no memory): the scrape gets no program metrics, the module goes on
  }
}

std::unique_ptr<Listener> Listener::start(const Module& module, const app::ListenAddress& address,
                                          const SharedSnapshot& shared, std::string& error, int requestTimeoutMs) {
  std::unique_ptr<Listener> listener(new Listener(module, shared));
  const std::string where = address.text();
  korvel_metrics_listen_request request{};
  request.listening_ports = where.c_str();
  request.host = address.host.c_str();
  request.port = address.port;
  request.ipv6 = address.ipv6;
  request.request_timeout_ms = requestTimeoutMs;
  request.snapshot = &Listener::lendSnapshot;
  // The object lives on the heap, so this pointer still holds after the unique_ptr is returned.
  request.context = listener.get();
  std::string why;
  listener->handle_ = module.api().listen(&request, &appendText, &why);
  if (!listener->handle_) {
    error = why.empty() ? "cannot listen on " + where : why;
    return nullptr;
  }
  listener->port_ = module.api().port(listener->handle_);
  return listener;
}

}  // namespace metrics
