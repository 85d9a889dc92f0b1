#pragma once
// One cell of the statistics bench, the same on every window: the program on the simulated
// watchdog holding `lines` stored resets, linked, its statistics list filled once; then, with the
// main window shown or hidden, the user's "Статистика сбросов", which empties the list and reads
// it again: `lines` statistics records, each handled on its own turn of the loop, with the link
// tick's Heartbeats between them. Timed: the refill from its first line to its last, and the
// Heartbeat's worst deviation from its 500 ms period from the click to a second after the last line.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "app/ProgramObserver.h"
#include "platform/EventLoop.h"

namespace bench {

struct FillResult {
  int lines = 0;
  bool done = false;       // false: the refill did not end within the limit
  double fillMs = 0;       // first line to last
  double perLineUs = 0;    // the same per line
  double heartbeatWorstMs = 0;
  int heartbeats = 0;      // Heartbeats in the measured span
  // Where the worst interval ended: after the click, and the lines handled by then.
  double worstAtMs = 0;
  int worstAtLine = 0;
};

class StatisticsFill : public app::ProgramObserver {
 public:
  // Gives up (and quits the loop) when the whole cell takes longer than `limitSeconds`.
  StatisticsFill(platform::EventLoop& loop, int lines, int limitSeconds);

  // Once the program and its window exist: the window's state for the refill.
  void attach(app::TMainForm& form, bool windowShown);
  FillResult result() const;

  // app::ProgramObserver
  void frameWritten(device::FrameKind kind) override;
  void reportHandled(device::ReplyKind kind, const std::array<int32_t, 68>& payload) override;

 private:
  enum class Phase { FirstFill, Refill, After };
  void refill();
  void click();

  platform::EventLoop& loop_;
  app::TMainForm* form_ = nullptr;
  bool shown_ = false;
  int lines_;
  int seen_ = 0;
  Phase phase_ = Phase::FirstFill;
  int64_t clickUs_ = 0, firstUs_ = 0, lastUs_ = 0;
  std::vector<int64_t> heartbeatsUs_;
  std::vector<int> heartbeatLines_;  // the refill's lines handled by each Heartbeat
  std::unique_ptr<platform::Timer> limit_, settle_, after_;
};

// The table's header and one row of it.
std::string fillTableHeader();
std::string fillTableRow(const char* window, bool windowShown, const FillResult& r);

}  // namespace bench
