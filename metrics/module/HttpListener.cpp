#include "metrics/module/HttpListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <list>
#include <thread>

#include "metrics/SnapshotAbi.h"
#include "metrics/module/Exposition.h"

namespace metrics {

namespace {

using Clock = std::chrono::steady_clock;

// After its answer a connection is read to its end (and dropped) for this long at most, so that a
// client still sending gets the answer instead of a reset.
constexpr auto kLinger = std::chrono::milliseconds(1000);

std::string answer(const char* status, const std::string& contentType, const std::string& body) {
  std::string text = std::string("HTTP/1.1 ") + status + "\r\n";
  if (!contentType.empty()) text += "Content-Type: " + contentType + "\r\n";
  text += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  return text + body;
}

bool isToken(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c > 32 && c < 127; });
}

int connectionLimit() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return HttpListener::kMaxConnections;
  // Room for the program's own descriptors.
  const long room = static_cast<long>(files.rlim_cur) - 64;
  return static_cast<int>(std::clamp<long>(room, 16, HttpListener::kMaxConnections));
}

}  // namespace

struct HttpListener::Server {
  struct Connection {
    int fd = -1;
    Clock::time_point deadline;  // the request must be whole by then, the answer sent
    std::string in;              // the request head so far
    std::string out;             // the answer not yet sent
    size_t sent = 0;
    bool answered = false;       // the answer is queued: reading is only draining
    bool draining = false;       // the answer has gone: read to the end, then close
  };

  korvel_metrics_snapshot_fn snapshot = nullptr;
  void* context = nullptr;
  std::chrono::milliseconds requestTimeout{5000};
  int limit = connectionLimit();
  int listenFd = -1;
  int epollFd = -1;
  int stopFd = -1;
  // In the order they came: the oldest first, whose deadline is also the nearest.
  std::list<Connection> connections;
  std::thread thread;

  ~Server() {
    if (thread.joinable()) {
      const uint64_t one = 1;
      (void)!write(stopFd, &one, sizeof one);
      thread.join();
    }
    for (Connection& c : connections) close(c.fd);
    for (int fd : {listenFd, epollFd, stopFd})
      if (fd >= 0) close(fd);
  }

  std::string body() {
    struct Received {
      Snapshot snapshot;
      bool ok = false;
    } received;
    const korvel_metrics_receive_fn receive = [](void* sink, const korvel_metrics_snapshot* lent) {
      auto* r = static_cast<Received*>(sink);
      try {
        r->snapshot = copyOf(*lent);
        r->ok = true;
      } catch (...) {
        r->ok = false;
      }
    };
    if (snapshot(context, receive, &received) != 0 || !received.ok) return {};
    return exposition(received.snapshot);
  }

  // The answer to a whole request head.
  std::string respond(const std::string& head) {
    const size_t lineEnd = head.find_first_of("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const size_t a = line.find(' '), b = line.rfind(' ');
    if (a == std::string::npos || a == b) return answer("400 Bad Request", "", "");
    const std::string method = line.substr(0, a), target = line.substr(a + 1, b - a - 1), version = line.substr(b + 1);
    if (!isToken(method) || !isToken(target) || !isToken(version)) return answer("400 Bad Request", "", "");
    if (version != "HTTP/1.0" && version != "HTTP/1.1")
      return version.rfind("HTTP/", 0) == 0 ? answer("505 HTTP Version Not Supported", "", "")
                                            : answer("400 Bad Request", "", "");
    const std::string path = target.substr(0, target.find('?'));
    if ((method != "GET" && method != "HEAD") || path != "/metrics") return answer("404 Not Found", "", "");
    std::string text;
    try {
      text = body();
    } catch (...) {
      text.clear();
    }
    if (text.empty()) return answer("503 Service Unavailable", "", "");
    std::string full = answer("200 OK", "text/plain; version=0.0.4; charset=utf-8", text);
    if (method == "HEAD") full.resize(full.size() - text.size());
    return full;
  }

  void drop(std::list<Connection>::iterator it) {
    close(it->fd);  // leaves the epoll set with it
    connections.erase(it);
  }

  void queueAnswer(Connection& c, std::string text) {
    c.answered = true;
    c.out = std::move(text);
    c.in.clear();
    c.in.shrink_to_fit();
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLOUT;
    ev.data.ptr = &c;
    epoll_ctl(epollFd, EPOLL_CTL_MOD, c.fd, &ev);
  }

  // Returns false when the connection is done with.
  bool onReadable(Connection& c) {
    char buf[4096];
    for (;;) {
      const ssize_t n = recv(c.fd, buf, sizeof buf, 0);
      if (n == 0) {
        // The client has said all: without an answer yet, its request is unfinished and goes; an
        // answer on its way is still sent (watching only for room to send it).
        if (!c.answered || c.draining) return false;
        epoll_event ev{};
        ev.events = EPOLLOUT;
        ev.data.ptr = &c;
        epoll_ctl(epollFd, EPOLL_CTL_MOD, c.fd, &ev);
        return true;
      }
      if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
      if (c.answered) continue;  // what follows an answered head (a body) is dropped
      c.in.append(buf, static_cast<size_t>(n));
      const size_t end = std::min(c.in.find("\r\n\r\n"), c.in.find("\n\n"));
      if (end != std::string::npos) {
        queueAnswer(c, respond(c.in.substr(0, end)));
      } else if (c.in.size() > kMaxRequestHead) {
        queueAnswer(c, answer("400 Bad Request", "", ""));
      }
    }
  }

  bool onWritable(Connection& c) {
    while (c.sent < c.out.size()) {
      const ssize_t n = send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
      if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
      c.sent += static_cast<size_t>(n);
    }
    // All sent: no more to write; what the client still sends is read and dropped for a moment.
    c.out.clear();
    c.out.shrink_to_fit();
    shutdown(c.fd, SHUT_WR);
    c.draining = true;
    c.deadline = Clock::now() + kLinger;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = &c;
    epoll_ctl(epollFd, EPOLL_CTL_MOD, c.fd, &ev);
    return true;
  }

  // The oldest connection whose request has not come yet gives way to a new one.
  bool evictOldest() {
    const auto it = std::find_if(connections.begin(), connections.end(), [](const Connection& c) { return !c.answered; });
    if (it == connections.end()) {
      if (connections.empty()) return false;
      drop(connections.begin());
      return true;
    }
    drop(it);
    return true;
  }

  void acceptAll() {
    for (;;) {
      if (static_cast<int>(connections.size()) >= limit && !evictOldest()) return;
      const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        // Out of descriptors: an old connection makes room, the new one waits in the backlog.
        if ((errno == EMFILE || errno == ENFILE) && evictOldest()) continue;
        return;
      }
      connections.push_back(Connection{});
      Connection& c = connections.back();
      c.fd = fd;
      c.deadline = Clock::now() + requestTimeout;
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.ptr = &c;
      if (epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &ev) != 0) drop(std::prev(connections.end()));
    }
  }

  // Connections past their deadline: an unfinished request gets 400, the rest go. Returns the
  // wait until the next deadline in milliseconds (-1: none).
  int expire() {
    const auto now = Clock::now();
    auto next = Clock::time_point::max();
    for (auto it = connections.begin(); it != connections.end();) {
      if (it->deadline > now) {
        next = std::min(next, it->deadline);
        ++it;
      } else if (!it->answered) {
        queueAnswer(*it, answer("400 Bad Request", "", ""));
        it->deadline = now + requestTimeout;  // to send it
        next = std::min(next, it->deadline);
        ++it;
      } else {
        const auto done = it++;
        drop(done);
      }
    }
    if (next == Clock::time_point::max()) return -1;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next - now).count());
  }

  void run() {
    epoll_event events[64];
    for (;;) {
      const int n = epoll_wait(epollFd, events, 64, expire());
      // New connections are taken after this round's events: taking one may evict a connection
      // that a later event of the round names.
      bool incoming = false;
      for (int i = 0; i < n; ++i) {
        void* which = events[i].data.ptr;
        if (which == &stopFd) return;
        if (which == &listenFd) {
          incoming = true;
          continue;
        }
        auto* c = static_cast<Connection*>(which);
        bool keep = true;
        if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) keep = onReadable(*c);
        if (keep && (events[i].events & EPOLLOUT) && c->answered && !c->draining) keep = onWritable(*c);
        if (!keep) {
          const auto it = std::find_if(connections.begin(), connections.end(), [c](const Connection& x) { return &x == c; });
          if (it != connections.end()) drop(it);
          // The rest of this round may name it: look again next round.
          break;
        }
      }
      if (incoming) acceptAll();
    }
  }
};

HttpListener::~HttpListener() = default;

std::unique_ptr<HttpListener> HttpListener::start(const korvel_metrics_listen_request& request, std::string& error) {
  const std::string where = request.listening_ports;
  auto server = std::make_unique<Server>();
  server->snapshot = request.snapshot;
  server->context = request.context;
  if (request.request_timeout_ms > 0) server->requestTimeout = std::chrono::milliseconds(request.request_timeout_ms);

  sockaddr_storage address{};
  socklen_t length = 0;
  if (request.ipv6) {
    auto& a = reinterpret_cast<sockaddr_in6&>(address);
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(static_cast<uint16_t>(request.port));
    if (inet_pton(AF_INET6, request.host, &a.sin6_addr) != 1) length = 0; else length = sizeof a;
  } else {
    auto& a = reinterpret_cast<sockaddr_in&>(address);
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(request.port));
    if (inet_pton(AF_INET, request.host, &a.sin_addr) != 1) length = 0; else length = sizeof a;
  }
  if (length == 0) {
    error = "cannot listen on " + where + ": not a numeric address";
    return nullptr;
  }
  const auto fail = [&](const char* step) {
    error = "cannot listen on " + where + ": " + step + ": " + std::strerror(errno);
    return nullptr;
  };
  server->listenFd = socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (server->listenFd < 0) return fail("socket");
  const int on = 1;
  setsockopt(server->listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (request.ipv6) setsockopt(server->listenFd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  if (bind(server->listenFd, reinterpret_cast<sockaddr*>(&address), length) != 0) return fail("bind");
  if (listen(server->listenFd, SOMAXCONN) != 0) return fail("listen");
  sockaddr_storage bound{};
  socklen_t boundLength = sizeof bound;
  getsockname(server->listenFd, reinterpret_cast<sockaddr*>(&bound), &boundLength);
  const int port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                                     : reinterpret_cast<sockaddr_in&>(bound).sin_port);

  server->epollFd = epoll_create1(EPOLL_CLOEXEC);
  server->stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (server->epollFd < 0 || server->stopFd < 0) return fail("epoll");
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.ptr = &server->listenFd;
  epoll_ctl(server->epollFd, EPOLL_CTL_ADD, server->listenFd, &ev);
  ev.data.ptr = &server->stopFd;
  epoll_ctl(server->epollFd, EPOLL_CTL_ADD, server->stopFd, &ev);
  Server* s = server.get();
  server->thread = std::thread([s] { s->run(); });

  std::unique_ptr<HttpListener> listener(new HttpListener);
  listener->server_ = std::move(server);
  listener->port_ = port;
  return listener;
}

}  // namespace metrics
