#include "metrics/Textfile.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "platform/Diagnostics.h"
#include "platform/Files.h"
#include "platform/ThreadStack.h"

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

namespace {

// One thread for every write of a run, made at the first write. A thread per write costs, under
// Wine, each new thread's start (every library is told of it) and nearly a megabyte of stack
// pages that stay the program's for a while after the thread ends. The thread is left to end on
// its own when the writer goes: a write hanging on a dead disk never holds up the program's end.
class WriterThread {
 public:
  ~WriterThread() {
    std::lock_guard lock(shared_->m);
    shared_->stop = true;
    shared_->cv.notify_one();
  }

  // Throws std::system_error when the system makes no thread; the work is dropped then.
  void run(std::function<void()> work) {
    std::lock_guard lock(shared_->m);
    if (!shared_->started) {
      std::thread([shared = shared_] { serve(*shared); }).detach();
      shared_->started = true;
    }
    shared_->queue.push_back(std::move(work));
    shared_->cv.notify_one();
  }

 private:
  struct Shared {
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::function<void()>> queue;
    bool started = false;
    bool stop = false;
  };

  static void serve(Shared& s) {
    platform::giveBackUnusedStack();  // it waits most of its life
    std::unique_lock lock(s.m);
    for (;;) {
      s.cv.wait(lock, [&s] { return s.stop || !s.queue.empty(); });
      if (s.stop) return;
      std::function<void()> work = std::move(s.queue.front());
      s.queue.pop_front();
      lock.unlock();
      work();
      work = nullptr;
      lock.lock();
    }
  }

  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace

Textfile::OffLoop Textfile::ownThread() {
  auto writer = std::make_shared<WriterThread>();
  return [writer](std::function<void()> work) { writer->run(std::move(work)); };
}

namespace {

// No sync: the file is made again in 5 s, and a sync every 5 s would wear a rig's flash disk for
// nothing. After a reset the collector finds the old file or the new one.
class NoSync : public platform::FileSync {
 public:
  bool syncFile(std::FILE*) override { return true; }
  bool syncFolder(const std::string&) override { return true; }
};

}  // namespace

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

std::string Textfile::path() const { return platform::utf8FromPath(platform::pathFromUtf8(state_->folder) / kFileName); }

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
    // A name of the program's own in the folder: a new file beside it (.korvel.prom.<random>,
    // which node_exporter skips, made where no file or link is yet) renamed over it, so the
    // collector never reads half a file and the one name replaced is korvel.prom's.
    NoSync noSync;
    if (why.empty()) platform::replaceFile(platform::pathFromUtf8(state->folder) / kFileName, text, noSync, &why);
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
