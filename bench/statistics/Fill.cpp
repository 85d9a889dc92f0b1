#include "bench/statistics/Fill.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace bench {
namespace {

int64_t nowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

constexpr int64_t kPeriodUs = 500'000;
constexpr int kAfterMs = 1000;  // the span measured goes on this long after the last line
constexpr int kSettleMs = 1000;  // from the window's showing to the click

}  // namespace

StatisticsFill::StatisticsFill(platform::EventLoop& loop, int lines, int limitSeconds) : loop_(loop), lines_(lines) {
  heartbeatsUs_.reserve(4096);
  heartbeatLines_.reserve(4096);
  limit_ = loop_.createTimer(limitSeconds * 1000, [this] { loop_.quit(); });
}

void StatisticsFill::attach(app::TMainForm& form, bool windowShown) {
  form_ = &form;
  shown_ = windowShown;
  // The first fill happens with the window hidden, as at a start in the notification area.
  form.form.hide();
}

void StatisticsFill::frameWritten(device::FrameKind kind) {
  if (kind != device::FrameKind::Heartbeat) return;
  heartbeatsUs_.push_back(nowUs());
  heartbeatLines_.push_back(phase_ == Phase::FirstFill ? 0 : seen_);
}

void StatisticsFill::reportHandled(device::ReplyKind kind, const std::array<int32_t, 68>&) {
  if (kind != device::ReplyKind::StatisticsRecord) return;
  ++seen_;
  if (phase_ == Phase::FirstFill && seen_ == lines_) {
    // Not from inside the report's handling: the user's click is a turn of the loop of its own.
    loop_.post([this] { refill(); });
  } else if (phase_ == Phase::Refill) {
    if (seen_ == 1) firstUs_ = nowUs();
    if (seen_ == lines_) {
      lastUs_ = nowUs();
      phase_ = Phase::After;
      after_ = loop_.createTimer(kAfterMs, [this] { loop_.quit(); });
    }
  }
}

void StatisticsFill::refill() {
  if (!form_) return;
  // The user clicks a window already on the screen: its showing, the first drawing of all its
  // controls, is over before the click and its measure.
  if (shown_) form_->form.show();
  settle_ = loop_.createTimer(kSettleMs, [this] {
    if (phase_ == Phase::FirstFill) click();
  });
}

void StatisticsFill::click() {
  seen_ = 0;
  phase_ = Phase::Refill;
  clickUs_ = nowUs();
  form_->JvOutlookBar1.userClickButton(form_->OutlookStatistics);
}

FillResult StatisticsFill::result() const {
  FillResult r;
  r.lines = lines_;
  r.done = phase_ == Phase::After;
  if (!r.done) return r;
  r.fillMs = static_cast<double>(lastUs_ - firstUs_) / 1000.0;
  r.perLineUs = static_cast<double>(lastUs_ - firstUs_) / std::max(1, lines_ - 1);
  const int64_t endUs = lastUs_ + kAfterMs * 1000;
  for (size_t i = 1; i < heartbeatsUs_.size(); ++i) {
    if (heartbeatsUs_[i] < clickUs_ || heartbeatsUs_[i - 1] > endUs) continue;
    const double off = std::abs(static_cast<double>(heartbeatsUs_[i] - heartbeatsUs_[i - 1] - kPeriodUs)) / 1000.0;
    if (off > r.heartbeatWorstMs) {
      r.heartbeatWorstMs = off;
      r.worstAtMs = static_cast<double>(heartbeatsUs_[i] - clickUs_) / 1000.0;
      r.worstAtLine = heartbeatLines_[i];
    }
    ++r.heartbeats;
  }
  return r;
}

std::string fillTableHeader() { return "window page   lines  refill_ms  per_line_us  heartbeat_worst_ms  beats"; }

std::string fillTableRow(const char* window, bool windowShown, const FillResult& r) {
  char row[160];
  const char* page = windowShown ? "shown " : "hidden";
  if (!r.done)
    std::snprintf(row, sizeof row, "%-6s %s %6d  not done within the limit", window, page, r.lines);
  else
    std::snprintf(row, sizeof row, "%-6s %s %6d %10.1f %12.1f %19.1f %6d", window, page, r.lines, r.fillMs,
                  r.perLineUs, r.heartbeatWorstMs, r.heartbeats);
  return row;
}

}  // namespace bench
