#pragma once
// Report lengths from a HID report descriptor, computed the way Windows fills its HIDP_CAPS record,
// so the device link sees the same lengths on every platform.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/HidBackend.h"

namespace platform {

struct HidReportLayout {
  // Bytes of the largest report of each kind plus one for the report ID; 0 for a kind the device
  // does not have.
  HidCaps caps;
  // True when the descriptor numbers its reports (a Report ID item), so every report on the wire
  // starts with its ID; false when reports go without one (Windows then puts a 0 in front).
  bool usesReportIds = false;
  // False when the descriptor ended inside an item or broke a rule (a Pop without a Push): the
  // lengths then cover the items up to that point.
  bool wellFormed = true;
  // Payload bytes (report ID not counted) of the input report of each report ID; entry 0 belongs
  // to a device without report IDs.
  std::array<uint16_t, 256> inputPayloadBytes{};
};

HidReportLayout parseReportDescriptor(const uint8_t* data, size_t length);

}  // namespace platform
