/*
 * Keeps the shared snapshot in step with the program's windows and its device traffic. The event
 * methods add to the counters and then call refresh(), which copies the present state of the
 * followed windows into the snapshot; a timer calls it in between. The windows are read only
 * between follow() and unfollow(), while events are counted outside that time too. firmware_ and
 * records_ hold what the replies said until refresh() publishes it.
 */
#include "metrics/ModelFeed.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "app/MainForm.h"
#include "watch/ToolForm.h"

namespace metrics {

namespace {
// The countdown ticks every 500 ms and asks for the reboot two ticks before its bar is full.
constexpr double kCountdownTickSeconds = 0.5;
constexpr int kTicksLeftAtReboot = 2;
}  // namespace

// Reads the fields as local time and gives nothing when one is out of range. The year counts from
// 2000: 24 gives tm_year 124, which is 2024.
std::optional<double> resetTime(int year, int month, int day, int hour, int minute) {
  if (year < 0 || year > 255 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59)
    return std::nullopt;
  std::tm t{};
  t.tm_year = 2000 + year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  // Leaves it to mktime whether daylight saving time applies on that date.
  t.tm_isdst = -1;
  const std::time_t unix = std::mktime(&t);
  // mktime moves 31 April to 1 May; such a day is no date the device can have stored.
  if (unix == static_cast<std::time_t>(-1) || t.tm_mday != day) return std::nullopt;
  return static_cast<double>(unix);
}

ModelFeed::ModelFeed(SharedSnapshot& shared, platform::EventLoop& loop, Config config)
    : shared_(shared), loop_(loop), config_(std::move(config)) {
  const double started = now();
  shared_.update([&](Snapshot& s) {
    s.version = app::kProgramVersion;
    s.startTime = started;
  });
}

ModelFeed::~ModelFeed() = default;

double ModelFeed::now() const {
  if (config_.unixNow) return config_.unixNow();
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Only the addresses are kept, so both objects must live until unfollow().
void ModelFeed::follow(const app::TMainForm& form, const watch::TTool& tool) {
  form_ = &form;
  tool_ = &tool;
  timer_ = loop_.createTimer(config_.refreshMs, [this] { refresh(); });
  refresh();
}

// Events may still arrive afterwards: they are counted, and their refresh() returns at its null
// check.
void ModelFeed::unfollow() {
  timer_.reset();
  form_ = nullptr;
  tool_ = nullptr;
}

void ModelFeed::refresh() {
  if (!form_ || !tool_) return;
  const app::TMainForm& f = *form_;
  const watch::TTool& t = *tool_;

  // The list box decides how many records count: with 3 records and 2 rows the oldest record goes,
  // and an emptied list drops them all. A row must therefore be listed before reportHandled() runs
  // for it.
  const int listed = f.TimeListBox.count();
  while (records_.size() > static_cast<size_t>(std::max(listed, 0))) records_.pop_front();
  std::optional<double> newest;
  for (const std::optional<double>& r : records_)
    if (r && (!newest || *r > *newest)) newest = r;
  // Keeps the version of an unlinked device from showing up for the next one.
  if (!f.DeviceLinked) firmware_.clear();

  // The window counts only while shown, with a reboot chosen, until the tick that asks for it.
  const ui::ProgressBar& bar = t.ProgressBar1;
  // With a maximum of 20 and a position of 5, 13 ticks are left, published as 6.5 seconds.
  const int ticksLeft = bar.max() - kTicksLeftAtReboot - bar.position();
  const bool counting = t.form.visible() && f.ComboBox3.itemIndex() > 0 && ticksLeft > 0;

  std::string probeHost;
  if (config_.nameProbeHost && f.ComboBox1.itemIndex() > 0) probeHost = f.ComboBox1.text();

  shared_.update([&](Snapshot& s) {
    s.linked = f.DeviceLinked;
    s.product = f.DeviceLinked && f.ActiveDevice ? f.ActiveDevice->productName() : std::string();
    s.firmware = f.DeviceLinked ? firmware_ : std::string();
    s.resets = listed;
    s.newestReset = newest;
    s.adaptersNow = f.CurrentCardCount;
    s.adaptersStored = f.SavedCardCount;
    s.countdownRunning = counting;
    s.countdownLeft = counting ? ticksLeft * kCountdownTickSeconds : 0;
    s.probeHost = probeHost;
  });
}

void ModelFeed::frameWritten(device::FrameKind kind) {
  const bool heartbeat = kind == device::FrameKind::Heartbeat;
  const double at = heartbeat ? now() : 0;
  shared_.update([&](Snapshot& s) {
    ++s.framesWritten[static_cast<size_t>(kind)];
    if (heartbeat) {
      ++s.heartbeats;
      s.lastHeartbeat = at;
    }
  });
  refresh();
}

void ModelFeed::reportHandled(device::ReplyKind kind, const std::array<int32_t, 68>& p) {
  namespace r = device::reply;
  if (kind == device::ReplyKind::SettingsReply)
    firmware_ = p[r::kFirmwareVersion] != 0 ? std::to_string(p[r::kFirmwareVersion]) : "unknown";
  // An impossible date is stored as an empty entry, so that the records still match the rows in
  // number.
  if (kind == device::ReplyKind::StatisticsRecord)
    records_.push_back(resetTime(p[r::kYear], p[r::kMonth], p[r::kDay], p[r::kHour], p[r::kMinute]));
  shared_.update([&](Snapshot& s) { ++s.reportsReceived[static_cast<size_t>(kind)]; });
  refresh();
}

// A refused request counts in both totals, so refusals are a part of the requests.
void ModelFeed::rebootRequested(bool accepted) {
  shared_.update([&](Snapshot& s) {
    ++s.rebootRequests;
    if (!accepted) ++s.rebootRefusals;
  });
  refresh();
}

// 25 ms is stored as 0.025. A failed echo leaves the last answered time in place.
void ModelFeed::echoDone(bool answered, uint32_t roundTripMs) {
  shared_.update([&](Snapshot& s) {
    ++s.echoes;
    if (answered)
      s.echoRoundTrip = roundTripMs / 1000.0;
    else
      ++s.echoFailures;
  });
  refresh();
}

}  // namespace metrics
