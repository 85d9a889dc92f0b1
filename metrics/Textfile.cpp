#include "metrics/Textfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "platform/Diagnostics.h"

namespace metrics {

// What a write in flight shares with the writer. The module and the snapshot are read only while
// the writer lives: a write that starts after it went does nothing.
struct Textfile::State {
  const Module* module;
  const SharedSnapshot* shared;
  std::string folder;
  std::mutex m;
  bool alive = true;
  std::atomic<bool> writing{false};
  std::string lastError;  // said once until a write succeeds again
};

Textfile::OffLoop Textfile::ownThread() {
  return [](std::function<void()> work) { std::thread(std::move(work)).detach(); };
}

std::string replaceFile(const std::string& folder, const std::string& name, const std::string& text) {
  const std::string path = folder + "/" + name;
  // A dot in front: node_exporter reads only names ending in .prom, so the half-written file is
  // never collected.
  const std::string temporary = folder + "/." + name + "." + std::to_string(::getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return "cannot write " + temporary + ": " + std::strerror(errno);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string why = std::strerror(n < 0 ? errno : ENOSPC);
      ::close(fd);
      ::unlink(temporary.c_str());
      return "cannot write " + temporary + ": " + why;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) {
    const std::string why = std::strerror(errno);
    ::unlink(temporary.c_str());
    return "cannot write " + temporary + ": " + why;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    ::unlink(temporary.c_str());
    return "cannot replace " + path + ": " + why;
  }
  return {};
}

Textfile::Textfile(const Module& module, const SharedSnapshot& shared, platform::EventLoop& loop, std::string folder,
                   OffLoop offLoop)
    : state_(std::make_shared<State>()), offLoop_(std::move(offLoop)) {
  state_->module = &module;
  state_->shared = &shared;
  state_->folder = std::move(folder);
  timer_ = loop.createTimer(kIntervalMs, [this] { write(); });
}

Textfile::~Textfile() {
  timer_.reset();
  std::lock_guard lock(state_->m);
  state_->alive = false;
}

std::string Textfile::path() const { return state_->folder + "/" + kFileName; }

void Textfile::write() {
  if (state_->writing.exchange(true)) return;
  auto work = [state = state_] {
    // The text is made under the lock, while the module is sure to be there; the file is written
    // outside it, so a write that hangs never holds up the writer's end.
    std::string text;
    std::string why;
    {
      std::lock_guard lock(state->m);
      if (!state->alive) return;
      try {
        text = state->module->exposition(state->shared->copy());
      } catch (const std::runtime_error& e) {
        why = e.what();
      }
    }
    if (why.empty()) why = replaceFile(state->folder, kFileName, text);
    {
      std::lock_guard lock(state->m);
      if (state->alive && !why.empty() && why != state->lastError) platform::warn("metrics textfile: " + why);
      state->lastError = why;
    }
    state->writing = false;
  };
  try {
    offLoop_(std::move(work));
  } catch (const std::system_error& e) {
    state_->writing = false;
    platform::warn(std::string("metrics textfile: cannot start the write: ") + e.what());
  }
}

}  // namespace metrics
