#include "device/Frames.h"

#include <algorithm>

namespace device {

namespace frame {
std::vector<uint8_t> Heartbeat(bool keepOn, const platform::LocalDateTime& t) {
  const uint8_t marker = keepOn ? kKeepOnMarker : 0;
  return {19,
          47,
          marker,
          marker,
          static_cast<uint8_t>((t.year + 48) % 256),  // equals year - 2000 for 2000..2255
          static_cast<uint8_t>(t.month),
          static_cast<uint8_t>(t.day),
          static_cast<uint8_t>(t.hour),
          static_cast<uint8_t>(t.minute)};
}

FrameKind KindOf(const std::vector<uint8_t>& f) {
  auto starts = [&f](std::initializer_list<uint8_t> head, size_t size) {
    return f.size() == size && std::equal(head.begin(), head.end(), f.begin());
  };
  // The Heartbeat and the ShutdownNotice share their first two bytes; the notice has no more.
  if (starts({19, 47}, 9)) return FrameKind::Heartbeat;
  if (f == ShutdownNotice) return FrameKind::ShutdownNotice;
  if (f == ReadSettings) return FrameKind::ReadSettings;
  if (f == ReadStatistics) return FrameKind::ReadStatistics;
  if (f == DisableWatchdog) return FrameKind::DisableWatchdog;
  if (f == ClearStatistics) return FrameKind::ClearStatistics;
  if (f == BeepOn) return FrameKind::BeepOn;
  if (f == BeepOff) return FrameKind::BeepOff;
  if (starts({110, 120, 110}, 4)) return FrameKind::SetCountdown;
  if (starts({10, 40, 30, 60}, 5)) return FrameKind::TestOutput;
  return FrameKind::Other;
}
}  // namespace frame

namespace reply {
ReplyKind KindOf(int32_t b1, int32_t b2, int32_t b3) {
  auto is = [&](Signature s) { return b1 == s.b1 && b2 == s.b2 && b3 == s.b3; };
  if (is(SettingsReply)) return ReplyKind::SettingsReply;
  if (is(StatisticsCleared)) return ReplyKind::StatisticsCleared;
  if (is(StatisticsRecord)) return ReplyKind::StatisticsRecord;
  if (is(KeepOnReleased)) return ReplyKind::KeepOnReleased;
  if (is(CloseRequest)) return ReplyKind::CloseRequest;
  return ReplyKind::Other;
}
}  // namespace reply

void FrameWriter::WriteFrame(FrameTarget& target, const std::vector<uint8_t>& frameBytes) {
  WriteFrame(target, [&frameBytes] { return frameBytes; });
}

void FrameWriter::WriteFrame(FrameTarget& target, const Builder& build) {
  // 1. Clear what the previous frame stored, over the previous write's length. When that write
  // sent nothing (its capabilities gave 0) the length covers nothing, yet the frame's bytes are in
  // the buffer: clear them too, or the next frame would carry them (a ShutdownNotice with the
  // keep-on marker and date of an earlier Heartbeat).
  const size_t previous = std::max(static_cast<size_t>(std::clamp<int32_t>(outReportLength_, 0, kReportSize)), storedUpTo_ + 1);
  if (previous >= 2) std::fill(outReport_.begin() + 1, outReport_.begin() + static_cast<long>(previous), uint8_t{0});
  // 2. Read the capabilities again.
  outReportLength_ = target.outputReportLength();
  // 3. Store the frame's bytes from index 1; the buffer holds at most 64 of them.
  const std::vector<uint8_t> bytes = build();
  const size_t n = std::min(bytes.size(), outReport_.size() - 1);
  std::copy_n(bytes.begin(), n, outReport_.begin() + 1);
  storedUpTo_ = n;
  // 4. Write exactly the report length, but never past the buffer: a device with a longer output
  // report gets the first 65 bytes.
  const size_t length = static_cast<size_t>(std::clamp<int32_t>(outReportLength_, 0, kReportSize));
  if (length > 0) target.writeReport(outReport_.data(), length);
}

std::string MonthName(int month) {
  static const char* const kNames[12] = {"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                                         "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};
  return month >= 1 && month <= 12 ? kNames[month - 1] : std::string();
}

}  // namespace device
