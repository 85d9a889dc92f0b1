#include "platform/linux/QueuedOutput.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <deque>
#include <mutex>

namespace platform::linux_ {

namespace {

// How a descriptor is written without waiting. Standard error is shared with the parent (a
// shell's terminal, a pipe): its file status flags are not ours to set, so O_NONBLOCK comes from
// a description of our own (reopened through /proc), from send's MSG_DONTWAIT on a socket, or,
// where neither is possible, from poll saying there is room for PIPE_BUF bytes first.
enum class Way { Plain, Send, OwnDescription, PollFirst };

struct Target {
  int fd = -1;
  Way way = Way::Plain;
  int own = -1;  // our own non-blocking description, closed with the target
};

Target targetFor(int fd) {
  Target target{fd, Way::Plain, -1};
  struct stat st {};
  if (fstat(fd, &st) != 0) return target;
  if (S_ISSOCK(st.st_mode)) {
    target.way = Way::Send;
  } else if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const int own = open(self.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (own >= 0) {
      target.fd = own;
      target.own = own;
      target.way = Way::OwnDescription;
    } else {
      target.way = Way::PollFirst;
    }
  }
  return target;
}

// Bytes written (possibly 0), or -1 with errno set; EAGAIN when the reader is full.
ssize_t writeSome(const Target& target, const char* data, size_t size) {
  ssize_t n;
  switch (target.way) {
    case Way::Send:
      do n = send(target.fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
      while (n < 0 && errno == EINTR);
      return n;
    case Way::PollFirst: {
      pollfd p{target.fd, POLLOUT, 0};
      if (poll(&p, 1, 0) != 1 || !(p.revents & POLLOUT)) {
        errno = (p.revents & (POLLERR | POLLHUP)) ? EPIPE : EAGAIN;
        return -1;
      }
      size = std::min<size_t>(size, PIPE_BUF);
      break;
    }
    case Way::Plain:
    case Way::OwnDescription:
      break;
  }
  do n = ::write(target.fd, data, size);
  while (n < 0 && errno == EINTR);
  return n;
}

}  // namespace

struct QueuedOutput::State {
  Target target;
  size_t limit;
  std::function<std::string(uint64_t)> dropNote;

  mutable std::mutex mutex;
  std::deque<std::string> queue;
  size_t queued = 0;        // bytes in the queue
  size_t headWritten = 0;   // bytes of queue.front() already written
  uint64_t dropped = 0;     // lines dropped since the last note
  FdEventLoop* loop = nullptr;
  std::unique_ptr<FdWatch> watch;  // only while the queue waits on the loop
  bool watchAsked = false;

  // Writes the queue's head lines until the descriptor is full. Under the mutex.
  void flushLocked() {
    while (!queue.empty()) {
      const std::string& head = queue.front();
      const ssize_t n = writeSome(target, head.data() + headWritten, head.size() - headWritten);
      if (n < 0 && errno == EAGAIN) return;
      if (n < 0) {
        // The reader has gone or the descriptor fails: this line is lost; the next are tried.
        ++dropped;
        popHead();
        continue;
      }
      headWritten += static_cast<size_t>(n);
      if (headWritten == head.size()) popHead();
      if (queue.empty() && dropped > 0) {
        const uint64_t count = dropped;
        dropped = 0;
        push(dropNote(count));
      }
    }
  }

  void popHead() {
    queued -= queue.front().size();
    queue.pop_front();
    headWritten = 0;
  }

  void push(std::string line) {
    queued += line.size();
    queue.push_back(std::move(line));
  }

  // The loop writes the rest once the descriptor takes more. Under the mutex.
  void askForWatchLocked(const std::shared_ptr<State>& self) {
    if (queue.empty() || !loop || watch || watchAsked) return;
    watchAsked = true;
    // The watch is made on the loop's thread: this write may come from another.
    loop->post([weak = std::weak_ptr<State>(self)] {
      if (const std::shared_ptr<State> s = weak.lock()) s->startWatch();
    });
  }

  void startWatch() {
    std::lock_guard lock(mutex);
    watchAsked = false;
    if (!loop || watch || queue.empty()) return;
    watch = loop->watch(target.fd, EPOLLOUT, [this](uint32_t) { onWritable(); });
  }

  void onWritable() {
    std::unique_ptr<FdWatch> done;
    std::lock_guard lock(mutex);
    flushLocked();
    // Ended from its own callback, once there is nothing left to write.
    if (queue.empty()) done = std::move(watch);
  }
};

QueuedOutput::QueuedOutput(int fd, size_t limitBytes, std::function<std::string(uint64_t)> dropNote)
    : state_(std::make_shared<State>()) {
  state_->target = targetFor(fd);
  state_->limit = limitBytes;
  state_->dropNote = std::move(dropNote);
}

QueuedOutput::~QueuedOutput() {
  detach();
  drain(300);
  std::lock_guard lock(state_->mutex);
  if (state_->target.own >= 0) close(state_->target.own);
  state_->target.own = state_->target.fd = -1;
}

void QueuedOutput::drain(int ms) {
  State& s = *state_;
  std::lock_guard lock(s.mutex);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (s.flushLocked(); !s.queue.empty() && std::chrono::steady_clock::now() < until; s.flushLocked()) {
    pollfd p{s.target.fd, POLLOUT, 0};
    poll(&p, 1, 20);
  }
}

void QueuedOutput::write(std::string line) {
  State& s = *state_;
  std::lock_guard lock(s.mutex);
  s.flushLocked();
  if (s.queue.empty()) {
    const ssize_t n = writeSome(s.target, line.data(), line.size());
    if (n == static_cast<ssize_t>(line.size())) return;
    if (n < 0 && errno != EAGAIN) {
      ++s.dropped;
      return;
    }
    s.push(std::move(line));
    s.headWritten = n > 0 ? static_cast<size_t>(n) : 0;
  } else if (s.queued + line.size() > s.limit) {
    ++s.dropped;
  } else {
    s.push(std::move(line));
  }
  s.askForWatchLocked(state_);
}

void QueuedOutput::attach(FdEventLoop& loop) {
  std::lock_guard lock(state_->mutex);
  state_->loop = &loop;
  state_->askForWatchLocked(state_);
}

void QueuedOutput::detach() {
  std::unique_ptr<FdWatch> watch;
  std::lock_guard lock(state_->mutex);
  state_->loop = nullptr;
  watch = std::move(state_->watch);
}

uint64_t QueuedOutput::droppedUntold() const {
  std::lock_guard lock(state_->mutex);
  return state_->dropped;
}

size_t QueuedOutput::queuedBytes() const {
  std::lock_guard lock(state_->mutex);
  return state_->queued;
}

QueuedOutput& standardError(std::function<std::string(uint64_t)> dropNote) {
  static QueuedOutput* const output = new QueuedOutput(
      STDERR_FILENO, 64 * 1024,
      dropNote ? std::move(dropNote) : [](uint64_t dropped) {
        return std::to_string(dropped) + " lines dropped: the reader of standard error did not read them\n";
      });
  return *output;
}

}  // namespace platform::linux_
