#pragma once
// Keeps the metrics' snapshot up to date on the UI thread: counts what the program reports as it
// happens, and reads the windows' state (link, statistics list, adapter counts, countdown) after
// each such event and on a short timer of its own.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ProgramObserver.h"
#include "metrics/Snapshot.h"
#include "platform/EventLoop.h"

namespace app {
class TMainForm;
}
namespace watch {
class TTool;
}

namespace metrics {

class ModelFeed : public app::ProgramObserver {
 public:
  struct Config {
    bool nameProbeHost = false;          // the snapshot may carry the probe's host
    std::function<double()> unixNow;     // Unix seconds; the system clock when empty
    int refreshMs = 250;                 // how often the windows are read between events
  };
  ModelFeed(SharedSnapshot& shared, platform::EventLoop& loop, Config config);
  ~ModelFeed() override;

  // Reads these windows from now on (after each event and on the timer), until unfollow().
  void follow(const app::TMainForm& form, const watch::TTool& tool);
  void unfollow();
  // Reads the windows now.
  void refresh();

  void frameWritten(device::FrameKind kind) override;
  void reportHandled(device::ReplyKind kind, const std::array<int32_t, 68>& payload) override;
  void rebootRequested(bool accepted) override;
  void echoDone(bool answered, uint32_t roundTripMs) override;

 private:
  double now() const;

  SharedSnapshot& shared_;
  platform::EventLoop& loop_;
  Config config_;
  std::unique_ptr<platform::Timer> timer_;
  const app::TMainForm* form_ = nullptr;
  const watch::TTool* tool_ = nullptr;
  // The reset time of each statistics record received, oldest first; those of the records the
  // statistics list still shows are the last ones (the list grows at its end and is only ever
  // emptied whole). Empty optionals stand for records whose date is no date.
  std::deque<std::optional<double>> records_;
  std::string firmware_;
};

// The Unix time of a reset the device stored, in the host's local time as the Heartbeats gave it
// (year counted from 2000); nullopt when the fields make no date.
std::optional<double> resetTime(int year, int month, int day, int hour, int minute);

}  // namespace metrics
