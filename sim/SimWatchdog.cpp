/*
 * Models the watchdog's firmware as a state machine driven by output reports and a clock.
 * receive() first settles a countdown that is due, then take() sorts the frame by its leading
 * bytes, changes the state and collects the replies. One mutex guards the state, and callbacks run
 * after it is released, so they may call back into the watchdog. Time moves only when somebody
 * looks: an expired countdown is recorded by the next poll() or frame, dated to the moment it
 * ended.
 */
#include "sim/SimWatchdog.h"

#include <algorithm>
#include <chrono>

#include "device/Frames.h"

namespace sim {
namespace {

// Output report byte i (0 past the end): frames stand from index 1, after the report ID.
uint8_t at(const uint8_t* report, size_t length, size_t i) { return i < length ? report[i] : 0; }

// Compares from index 1, as index 0 holds the report ID.
bool startsWith(const uint8_t* report, size_t length, const std::vector<uint8_t>& frameBytes) {
  for (size_t i = 0; i < frameBytes.size(); ++i)
    if (at(report, length, i + 1) != frameBytes[i]) return false;
  return true;
}

// Sorts a report by its leading bytes; the first match wins, and what matches nothing is Unknown.
FrameKind kindOf(const uint8_t* report, size_t length) {
  namespace f = device::frame;
  if (startsWith(report, length, f::ShutdownNotice)) {
    // Both share the signature; the notice carries nothing after it, a heartbeat always a month.
    for (size_t i = 3; i <= 9; ++i)
      if (at(report, length, i) != 0) return FrameKind::Heartbeat;
    return FrameKind::ShutdownNotice;
  }
  const std::pair<const std::vector<uint8_t>*, FrameKind> fixed[] = {
      {&f::ReadSettings, FrameKind::ReadSettings},
      {&f::ReadStatistics, FrameKind::ReadStatistics},
      {&f::DisableWatchdog, FrameKind::DisableWatchdog},
      {&f::ClearStatistics, FrameKind::ClearStatistics},
      {&f::BeepOn, FrameKind::BeepOn},
      {&f::BeepOff, FrameKind::BeepOff},
  };
  for (const auto& [bytes, kind] : fixed)
    if (startsWith(report, length, *bytes)) return kind;
  // The signature fills indexes 1 to 3, so take() finds the new countdown index at 4.
  if (startsWith(report, length, {110, 120, 110})) return FrameKind::SetCountdown;
  // Four signature bytes here, which puts the output code at index 5.
  if (startsWith(report, length, {10, 40, 30, 60})) return FrameKind::TestOutput;
  return FrameKind::Unknown;
}

// The device's clock moved on by `ms` from a heartbeat's date and time.
StoredReset later(const StoredReset& t, int64_t ms) {
  using namespace std::chrono;
  const year_month_day date{year{t.year}, month{static_cast<unsigned>(t.month)}, day{static_cast<unsigned>(t.day)}};
  if (!date.ok()) return t;  // a heartbeat with a date that does not exist: keep it as it came
  // Sums in calendar time, so hours, days and years carry over: 2024-12-31 23:58 plus 180,000 ms
  // is 2025-01-01 00:01.
  const auto moment = sys_days{date} + hours{t.hour} + minutes{t.minute} + milliseconds{ms};
  const sys_days newDay = floor<days>(moment);
  const year_month_day d{newDay};
  const hh_mm_ss<minutes> clock{floor<minutes>(moment - newDay)};
  return {static_cast<int>(d.year()), static_cast<int>(static_cast<unsigned>(d.month())),
          static_cast<int>(static_cast<unsigned>(d.day())), static_cast<int>(clock.hours().count()),
          static_cast<int>(clock.minutes().count())};
}

}  // namespace

// The clock's zero point is arbitrary; only differences between two readings mean anything.
MsClock steadyMsClock() {
  return [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
}

SimWatchdog::SimWatchdog(Config config) : state_(std::move(config)) {
  // From here on the clock can be called without a check for empty.
  if (!state_.clock) state_.clock = steadyMsClock();
}

SimWatchdog::SimWatchdog() : SimWatchdog(Config{}) {}

void SimWatchdog::setSender(std::function<void(const std::vector<uint8_t>&)> send) {
  std::lock_guard lock(m_);
  send_ = std::move(send);
}

void SimWatchdog::setOnReset(std::function<void(const StoredReset&)> onReset) {
  std::lock_guard lock(m_);
  onReset_ = std::move(onReset);
}

void SimWatchdog::setOnCountdownSooner(std::function<void()> onSooner) {
  std::lock_guard lock(m_);
  onSooner_ = std::move(onSooner);
}

void SimWatchdog::limitHistory(size_t frames) {
  std::lock_guard lock(m_);
  historyLimit_ = frames;
}

// Settles the past, takes the frame, then calls out in a fixed order: reset callbacks, replies,
// and last the notice that the countdown ends sooner.
void SimWatchdog::receive(const uint8_t* report, size_t length) {
  Reports out;
  std::vector<StoredReset> recorded;
  std::function<void()> onSooner;
  {
    std::lock_guard lock(m_);
    expireIfDue(recorded);  // a countdown that ran out before this frame came counts first
    // Read after expireIfDue(), so a countdown that has just run out counts as none, and a
    // heartbeat that starts the next one raises the notice.
    const std::optional<int64_t> endBefore = countdownEnd();
    take(report, length, out);
    const std::optional<int64_t> endAfter = countdownEnd();
    // Going from index 4 to index 1 in a running countdown moves its end from 300,000 to 120,000
    // ms after the start, so a waiting thread has to look again.
    if (endAfter && (!endBefore || *endAfter < *endBefore)) onSooner = onSooner_;
  }
  send(out, recorded);
  if (onSooner) onSooner();
}

void SimWatchdog::poll() {
  std::vector<StoredReset> recorded;
  {
    std::lock_guard lock(m_);
    expireIfDue(recorded);
  }
  send({}, recorded);
}

// Only looks: an end that has passed reads as 0 until poll() or a frame records it.
std::optional<int64_t> SimWatchdog::msUntilCountdownEnds() const {
  std::lock_guard lock(m_);
  const std::optional<int64_t> end = countdownEnd();
  if (!end) return std::nullopt;
  return std::max<int64_t>(0, *end - state_.clock());
}

// Worked out from the current index each time, so SetCountdown also moves the end of a running
// countdown. Index 2 ends it 3 * 60,000 = 180,000 ms after the start.
std::optional<int64_t> SimWatchdog::countdownEnd() const {
  if (!countdownStart_) return std::nullopt;
  return *countdownStart_ + int64_t{state_.countdownIndex + 1} * 60'000;
}

// Runs under the lock and therefore only fills `out`; receive() sends the replies later. The frame
// is recorded whatever its kind, Unknown included.
void SimWatchdog::take(const uint8_t* report, size_t length, Reports& out) {
  namespace r = device::reply;
  const FrameKind kind = kindOf(report, length);
  received_.push_back({kind, std::vector<uint8_t>(report, report + length)});
  if (received_.size() > historyLimit_)
    received_.erase(received_.begin(), received_.end() - static_cast<std::ptrdiff_t>(historyLimit_));
  switch (kind) {
    case FrameKind::ReadSettings:
      // reply() puts the payload behind the report ID, so beep lands at index 5, the countdown
      // index at 6 and the firmware version at 7.
      out.push_back(reply({0, r::SettingsReply.b1, r::SettingsReply.b2, r::SettingsReply.b3,
                           static_cast<uint8_t>(state_.beep ? 1 : 0), static_cast<uint8_t>(state_.countdownIndex),
                           state_.firmwareVersion}));
      break;
    case FrameKind::ReadStatistics:
      // One report for each stored reset, oldest first as recorded, and none when the list is
      // empty. The year goes out as its offset from 2000: (2024 + 48) % 256 = 24.
      for (const StoredReset& t : state_.resets)
        out.push_back(reply({0, r::StatisticsRecord.b1, r::StatisticsRecord.b2, r::StatisticsRecord.b3, 0,
                             static_cast<uint8_t>((t.year + 48) % 256), static_cast<uint8_t>(t.month),
                             static_cast<uint8_t>(t.day), static_cast<uint8_t>(t.hour),
                             static_cast<uint8_t>(t.minute)}));
      break;
    case FrameKind::Heartbeat:
      // Both marker bytes must be there; a heartbeat without them turns keep-on off again.
      keepOn_ = at(report, length, 3) == device::frame::kKeepOnMarker &&
                at(report, length, 4) == device::frame::kKeepOnMarker;
      lastHeartbeatTime_ = StoredReset{2000 + at(report, length, 5), at(report, length, 6), at(report, length, 7),
                                       at(report, length, 8), at(report, length, 9)};
      // Pairs the host's date with this clock's reading, so that expireIfDue() can tell the date
      // of a later moment.
      lastHeartbeatAt_ = state_.clock();
      // Each heartbeat starts the full countdown over, also after it was stopped or ran out.
      countdownStart_ = lastHeartbeatAt_;
      break;
    case FrameKind::ShutdownNotice:
      // The host goes down in order: no reset is due while it does.
      ++shutdownNotices_;
      countdownStart_.reset();
      break;
    case FrameKind::DisableWatchdog:
      countdownStart_.reset();
      break;
    case FrameKind::ClearStatistics:
      state_.resets.clear();
      out.push_back(reply({0, r::StatisticsCleared.b1, r::StatisticsCleared.b2, r::StatisticsCleared.b3}));
      break;
    case FrameKind::BeepOn:
    case FrameKind::BeepOff:
      state_.beep = kind == FrameKind::BeepOn;
      break;
    case FrameKind::SetCountdown:
      // An index above 9 is ignored and the old one stays.
      if (at(report, length, 4) <= 9) state_.countdownIndex = at(report, length, 4);
      break;
    case FrameKind::TestOutput:
      testOutputs_.push_back(at(report, length, 5));
      if (testOutputs_.size() > historyLimit_)
        testOutputs_.erase(testOutputs_.begin(), testOutputs_.end() - static_cast<std::ptrdiff_t>(historyLimit_));
      break;
    case FrameKind::Unknown:
      break;
  }
}

// Needs the lock held. Adds the reset to the device's list and to `recorded`, which the caller
// hands to send() once the lock is released.
void SimWatchdog::expireIfDue(std::vector<StoredReset>& recorded) {
  const std::optional<int64_t> end = countdownEnd();
  // The end itself counts as expired: with an end at 180,000 the reset is due at 180,000, not one
  // later.
  if (!end || state_.clock() < *end) return;
  // The computer would be reset now; the device keeps the date and waits for the next heartbeat.
  const StoredReset when = lastHeartbeatTime_ ? later(*lastHeartbeatTime_, *end - lastHeartbeatAt_) : StoredReset{};
  state_.resets.push_back(when);
  recorded.push_back(when);
  // Stops the countdown, so one run records one reset however often it is polled.
  countdownStart_.reset();
}

// Pads with zeros to the full report length. It touches no guarded state, so it can be called with
// or without the lock.
std::vector<uint8_t> SimWatchdog::reply(std::initializer_list<uint8_t> payload) const {
  std::vector<uint8_t> report(kCaps.inputReportByteLength, 0);
  std::copy(payload.begin(), payload.end(), report.begin() + 1);  // report ID 0 stays in front
  return report;
}

// Must be called without the lock, which it takes itself to copy the callbacks. They then run from
// the copies, so a callback may replace itself or query the watchdog.
void SimWatchdog::send(const Reports& reports, const std::vector<StoredReset>& recorded) {
  std::function<void(const std::vector<uint8_t>&)> sender;
  std::function<void(const StoredReset&)> onReset;
  {
    std::lock_guard lock(m_);
    sender = send_;
    onReset = onReset_;
  }
  if (onReset)
    for (const StoredReset& t : recorded) onReset(t);
  if (sender)
    for (const auto& report : reports) sender(report);
}

void SimWatchdog::releaseKeepOn() {
  namespace r = device::reply;
  {
    std::lock_guard lock(m_);
    // Dropped before the report goes out, so a receiver that asks keepOn() already gets false.
    keepOn_ = false;
  }
  send({reply({0, r::KeepOnReleased.b1, r::KeepOnReleased.b2, r::KeepOnReleased.b3})}, {});
}

// Changes no state; the countdown, if one runs, goes on.
void SimWatchdog::requestClose() {
  namespace r = device::reply;
  send({reply({0, r::CloseRequest.b1, r::CloseRequest.b2, r::CloseRequest.b3})}, {});
}

bool SimWatchdog::beep() const {
  std::lock_guard lock(m_);
  return state_.beep;
}
int SimWatchdog::countdownIndex() const {
  std::lock_guard lock(m_);
  return state_.countdownIndex;
}
uint8_t SimWatchdog::firmwareVersion() const {
  std::lock_guard lock(m_);
  return state_.firmwareVersion;
}
bool SimWatchdog::keepOn() const {
  std::lock_guard lock(m_);
  return keepOn_;
}
bool SimWatchdog::countdownRunning() const {
  std::lock_guard lock(m_);
  return countdownStart_.has_value();
}
// Returns a copy, as do received() and testOutputs(), so the caller can go through it while frames
// keep coming.
std::vector<StoredReset> SimWatchdog::resets() const {
  std::lock_guard lock(m_);
  return state_.resets;
}
std::vector<ReceivedFrame> SimWatchdog::received() const {
  std::lock_guard lock(m_);
  return received_;
}
std::vector<uint8_t> SimWatchdog::testOutputs() const {
  std::lock_guard lock(m_);
  return testOutputs_;
}
int SimWatchdog::shutdownNotices() const {
  std::lock_guard lock(m_);
  return shutdownNotices_;
}

}  // namespace sim
