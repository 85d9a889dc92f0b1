#pragma once
// The product string as the HID controller keeps it.
#include <optional>
#include <string>

namespace device {

// What the system can hand over of a product string: up to 254 UTF-16 characters.
inline constexpr size_t kMaxProductUnits = 254;

// The product string read from a device, at most kMaxProductUnits UTF-16 code units long, cut
// between characters only; empty when it could not be read.
std::string KeptProductString(const std::optional<std::string>& utf8);

}  // namespace device
