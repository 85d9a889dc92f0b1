#include "device/ProductString.h"

#include <algorithm>

namespace device {

std::string KeptProductString(const std::optional<std::string>& utf8) {
  if (!utf8) return {};
  const std::string& s = *utf8;
  size_t units = 0;
  size_t end = 0;
  while (end < s.size()) {
    const auto lead = static_cast<unsigned char>(s[end]);
    // A lead byte of four gives a character outside the BMP: two UTF-16 units.
    const size_t bytes = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const size_t charUnits = bytes == 4 ? 2 : 1;
    if (units + charUnits > kMaxProductUnits) break;
    units += charUnits;
    end = std::min(end + bytes, s.size());
  }
  return s.substr(0, end);
}

}  // namespace device
