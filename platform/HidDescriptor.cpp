#include "platform/HidDescriptor.h"

#include <algorithm>
#include <vector>

namespace platform {
namespace {

// Item types and tags of the HID report descriptor's short items.
enum ItemType : uint8_t { Main = 0, Global = 1, Local = 2 };
enum MainTag : uint8_t { Input = 0x8, Output = 0x9, Feature = 0xB };
enum GlobalTag : uint8_t { ReportSize = 0x7, ReportId = 0x8, ReportCount = 0x9, Push = 0xA, Pop = 0xB };
constexpr uint8_t LongItemPrefix = 0xFE;

// A descriptor is at most a few kilobytes; a deeper stack than this is junk, not a device.
constexpr size_t MaxPushDepth = 64;

// The globals that decide a report's length; Push and Pop save and restore them as a whole.
struct Globals {
  uint32_t reportSize = 0;
  uint32_t reportCount = 0;
  uint8_t reportId = 0;
};

uint32_t unsignedData(const uint8_t* p, size_t size) {
  uint32_t v = 0;
  for (size_t i = 0; i < size; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}

// Report ID byte included; saturates where a hostile descriptor claims more than 16 bits hold.
uint16_t reportByteLength(uint64_t bits) {
  if (bits == 0) return 0;
  return uint16_t(std::min<uint64_t>((bits + 7) / 8, 0xFFFE) + 1);
}

}  // namespace

HidReportLayout parseReportDescriptor(const uint8_t* data, size_t length) {
  // bits[kind][report ID]: the kinds are input, output, feature.
  std::array<std::array<uint64_t, 256>, 3> bits{};
  Globals g;
  std::vector<Globals> stack;
  HidReportLayout out;

  size_t pos = 0;
  while (pos < length) {
    const uint8_t prefix = data[pos];
    if (prefix == LongItemPrefix) {
      // Long items carry no report layout; skip them whole.
      if (length - pos < 3 || length - pos - 3 < data[pos + 1]) {
        out.wellFormed = false;
        break;
      }
      pos += 3 + size_t(data[pos + 1]);
      continue;
    }
    const size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
    if (length - pos - 1 < size) {
      out.wellFormed = false;
      break;
    }
    const uint8_t type = (prefix >> 2) & 3;
    const uint8_t tag = prefix >> 4;
    const uint32_t value = unsignedData(data + pos + 1, size);
    pos += 1 + size;

    if (type == Main) {
      const int kind = tag == Input ? 0 : tag == Output ? 1 : tag == Feature ? 2 : -1;
      if (kind >= 0) bits[size_t(kind)][g.reportId] += uint64_t(g.reportSize) * g.reportCount;
    } else if (type == Global) {
      bool fault = false;
      switch (tag) {
        case ReportSize:
          g.reportSize = value;
          break;
        case ReportCount:
          g.reportCount = value;
          break;
        case ReportId:
          // ID 0 is reserved for devices that use none, and an ID is one byte on the wire.
          fault = value == 0 || value > 255;
          if (!fault) {
            g.reportId = uint8_t(value);
            out.usesReportIds = true;
          }
          break;
        case Push:
          fault = stack.size() >= MaxPushDepth;
          if (!fault) stack.push_back(g);
          break;
        case Pop:
          fault = stack.empty();
          if (!fault) {
            g = stack.back();
            stack.pop_back();
          }
          break;
        default:
          break;
      }
      if (fault) {
        out.wellFormed = false;
        break;
      }
    }
  }

  uint16_t* lengths[3] = {&out.caps.inputReportByteLength, &out.caps.outputReportByteLength,
                          &out.caps.featureReportByteLength};
  for (size_t kind = 0; kind < 3; ++kind) {
    for (size_t id = 0; id < 256; ++id) *lengths[kind] = std::max(*lengths[kind], reportByteLength(bits[kind][id]));
  }
  for (size_t id = 0; id < 256; ++id) {
    const uint16_t n = reportByteLength(bits[0][id]);
    out.inputPayloadBytes[id] = n == 0 ? 0 : uint16_t(n - 1);
  }
  return out;
}

}  // namespace platform
