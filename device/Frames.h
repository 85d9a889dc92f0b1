#pragma once
// The report frames exchanged with the watchdog device and the one way a frame goes out.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "platform/Clock.h"

namespace device {

// What WriteFrame needs of the device it writes to.
class FrameTarget {
 public:
  virtual ~FrameTarget() = default;
  // The output report length of the device's capabilities, read anew on each call (0 when the
  // capabilities cannot be read).
  virtual uint16_t outputReportLength() = 0;
  // One synchronous write; the result is not examined by anyone.
  virtual void writeReport(const uint8_t* data, size_t length) = 0;
};

// The kinds of frames and replies, for counting them; Other is anything else.
enum class FrameKind { Heartbeat, ShutdownNotice, ReadSettings, ReadStatistics, DisableWatchdog, ClearStatistics,
                       BeepOn, BeepOff, SetCountdown, TestOutput, Other };
inline constexpr int kFrameKinds = static_cast<int>(FrameKind::Other) + 1;
enum class ReplyKind { SettingsReply, StatisticsCleared, StatisticsRecord, KeepOnReleased, CloseRequest, Other };
inline constexpr int kReplyKinds = static_cast<int>(ReplyKind::Other) + 1;

// Output frames: the bytes from index 1 of the output report.
namespace frame {
inline const std::vector<uint8_t> ReadSettings{90, 95, 70};
inline const std::vector<uint8_t> ReadStatistics{100, 105, 100};
inline const std::vector<uint8_t> ShutdownNotice{19, 47};
inline const std::vector<uint8_t> DisableWatchdog{60, 65, 60};
inline const std::vector<uint8_t> ClearStatistics{80, 85, 80};
inline const std::vector<uint8_t> BeepOn{50, 55, 60};
inline const std::vector<uint8_t> BeepOff{70, 65, 80};
inline std::vector<uint8_t> SetCountdown(uint8_t index) { return {110, 120, 110, index}; }
inline std::vector<uint8_t> TestOutput(uint8_t code) { return {10, 40, 30, 60, code}; }
constexpr uint8_t kKeepOnMarker = 20;
// The Heartbeat with the keep-on marker and the date and time of one clock reading.
std::vector<uint8_t> Heartbeat(bool keepOn, const platform::LocalDateTime& t);

// Which frame some bytes are, for counting what went out.
FrameKind KindOf(const std::vector<uint8_t>& frameBytes);
}  // namespace frame

// The output report buffer and its length, kept for the program's life.
class FrameWriter {
 public:
  static constexpr int kReportSize = 65;
  using Builder = std::function<std::vector<uint8_t>()>;

  // Clears the previous frame's bytes, reads the capabilities again, stores the frame and writes
  // exactly the output report length (never more than the 65-byte buffer) to `target`.
  void WriteFrame(FrameTarget& target, const std::vector<uint8_t>& frameBytes);
  // The same, with the frame built after the capabilities were read (the Heartbeat's clock).
  void WriteFrame(FrameTarget& target, const Builder& build);

  const std::array<uint8_t, kReportSize>& OutReport() const { return outReport_; }
  int32_t OutReportLength() const { return outReportLength_; }

 private:
  std::array<uint8_t, kReportSize> outReport_{};
  int32_t outReportLength_ = 0;
  size_t storedUpTo_ = 0;  // highest index the previous frame stored
};

// Input replies: payload bytes 1 to 3 name the reply.
namespace reply {
struct Signature {
  uint8_t b1, b2, b3;
};
constexpr Signature SettingsReply{90, 95, 90};
constexpr Signature StatisticsCleared{80, 85, 80};
constexpr Signature StatisticsRecord{100, 105, 100};
constexpr Signature KeepOnReleased{165, 80, 165};
constexpr Signature CloseRequest{95, 80, 95};

// Which reply a payload is (its bytes 1 to 3).
ReplyKind KindOf(int32_t b1, int32_t b2, int32_t b3);

// Payload indices of the data fields.
constexpr int kBeepFlag = 4, kCountdownIndex = 5, kFirmwareVersion = 6;
constexpr int kYear = 5, kMonth = 6, kDay = 7, kHour = 8, kMinute = 9;
}  // namespace reply

// The twelve month names, index 1 to 12; other indices give an empty text.
std::string MonthName(int month);

}  // namespace device
