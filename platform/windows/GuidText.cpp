#include "platform/windows/GuidText.h"

#include <cstdio>

namespace platform::windows {
namespace {

// The form's 32 hex digits, their places in the 38 characters.
constexpr int kLength = 38;
constexpr int kDashes[] = {9, 14, 19, 24};

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string guidText(const GUID& g) {
  char text[kLength + 1];
  std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

std::optional<GUID> guidFromText(std::string_view text) {
  if (text.size() != kLength || text.front() != '{' || text.back() != '}') return std::nullopt;
  unsigned char bytes[16];
  int nibbles = 0;
  for (int i = 1; i < kLength - 1; ++i) {
    bool dash = false;
    for (int d : kDashes) dash = dash || i == d;
    if (dash) {
      if (text[static_cast<size_t>(i)] != '-') return std::nullopt;
      continue;
    }
    const int v = hexValue(text[static_cast<size_t>(i)]);
    if (v < 0) return std::nullopt;
    unsigned char& b = bytes[nibbles / 2];
    b = static_cast<unsigned char>(nibbles % 2 ? (b << 4) | v : v);
    ++nibbles;
  }
  GUID g{};
  g.Data1 = static_cast<unsigned long>(bytes[0]) << 24 | static_cast<unsigned long>(bytes[1]) << 16 |
            static_cast<unsigned long>(bytes[2]) << 8 | bytes[3];
  g.Data2 = static_cast<unsigned short>(bytes[4] << 8 | bytes[5]);
  g.Data3 = static_cast<unsigned short>(bytes[6] << 8 | bytes[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
  return g;
}

}  // namespace platform::windows
