#pragma once
// Lines for a descriptor whose reader may stop reading (standard error into a pipe, a stalled
// journal stream, a terminal on hold): each write is tried without waiting, what does not go now
// waits in a bounded queue that the loop's watch writes once the descriptor takes more, and lines
// that do not fit in the queue are dropped and counted; once the queue has drained, one line says
// how many went. A reader that has gone (EPIPE) drops lines the same way: nothing here can hold
// up the loop or end the program.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/linux/FdEventLoop.h"

namespace platform::linux_ {

class QueuedOutput {
 public:
  // `fd` stays the caller's (standard error is the process's). `dropNote` makes the line that
  // says how many lines were dropped (with its line end).
  QueuedOutput(int fd, size_t limitBytes, std::function<std::string(uint64_t dropped)> dropNote);
  // Writes what the descriptor takes within a short wait (drain); the rest is dropped.
  ~QueuedOutput();
  QueuedOutput(const QueuedOutput&) = delete;
  QueuedOutput& operator=(const QueuedOutput&) = delete;

  // One whole line with its line end. Any thread; never waits for the reader.
  void write(std::string line);
  // The queue is written from this loop's watch from now on; until then (and after detach) it
  // waits for the next write. UI thread of `loop`; detach before the loop goes.
  void attach(FdEventLoop& loop);
  void detach();

  // Writes the queue, waiting up to `ms` for a slow reader, never more (the end of a run).
  void drain(int ms);

  // Lines dropped and not yet told (for tests).
  uint64_t droppedUntold() const;
  // Bytes waiting in the queue.
  size_t queuedBytes() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// The process's standard error as one QueuedOutput, shared by every writer of whole lines (the log,
// the report trace), so that their lines keep their order and share one count of dropped lines.
// Made on first use with `dropNote` (a later caller's is ignored: the log makes it first); never
// destroyed, so a thread may write to it at any time.
QueuedOutput& standardError(std::function<std::string(uint64_t dropped)> dropNote = nullptr);

}  // namespace platform::linux_
