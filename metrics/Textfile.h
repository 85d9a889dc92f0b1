#pragma once
// The metrics as a file, for the textfile collectors of node_exporter and windows_exporter:
// korvel.prom in the folder, replaced every 5 s by a new file renamed over it, so a collector
// never reads half a file. The write goes on a thread of its own: a folder on a disk that hangs
// holds up neither the loop nor the next writes (one write at a time; a tick that finds one
// still running writes nothing).
#include <functional>
#include <memory>
#include <string>

#include "metrics/Module.h"
#include "metrics/Snapshot.h"
#include "platform/EventLoop.h"

namespace metrics {

class Textfile {
 public:
  static constexpr int kIntervalMs = 5000;
  static constexpr const char* kFileName = "korvel.prom";
  using OffLoop = std::function<void(std::function<void()>)>;
  static OffLoop ownThread();

  // `module` and `shared` outlive the writer; a write still running when it goes ends unseen.
  Textfile(const Module& module, const SharedSnapshot& shared, platform::EventLoop& loop, std::string folder,
           OffLoop offLoop = ownThread());
  ~Textfile();
  Textfile(const Textfile&) = delete;
  Textfile& operator=(const Textfile&) = delete;

  // Writes one file now (the first comes at once, not after 5 s).
  void write();
  std::string path() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  OffLoop offLoop_;
  std::unique_ptr<platform::Timer> timer_;
};

}  // namespace metrics
