#include "platform/windows/GpuSources.h"

#include <charconv>
#include <cstdio>

namespace platform::windows {

std::string pciLocationText(const PciLocation& location) {
  char text[16];
  std::snprintf(text, sizeof text, "0000:%02x:%02x.%x", location.bus & 0xFFu, location.device & 0x1Fu,
                location.function & 0x7u);
  return text;
}

namespace {
// A hexadecimal field of `text` up to `end` (or to its end with 0), taken off its front.
bool takeField(std::string_view& text, unsigned& value, char end) {
  const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || at == text.data()) return false;
  text.remove_prefix(static_cast<size_t>(at - text.data()));
  if (end == 0) return text.empty();
  if (text.empty() || text.front() != end) return false;
  text.remove_prefix(1);
  return true;
}
}  // namespace

std::optional<PciLocation> parsePciLocation(std::string_view text) {
  unsigned domain = 0;
  PciLocation location;
  if (!takeField(text, domain, ':') || !takeField(text, location.bus, ':') || !takeField(text, location.device, '.') ||
      !takeField(text, location.function, 0) || location.bus > 0xFF || location.device > 0x1F || location.function > 0x7)
    return std::nullopt;
  return location;
}

}  // namespace platform::windows
