#pragma once
// Pieces of the video adapter census that need no window.
#include <string>

#include "platform/DeviceClasses.h"

namespace watch {

// The text of the display class's node in the adapter tree, whatever the system calls the class.
inline constexpr const char* kDisplayClassNodeText = "Видеоадаптеры";
// A display name holds at most this many characters (the length the adapter page was laid out for).
inline constexpr size_t kDisplayNameLimit = 257;

// The device's friendly name, else its device description; may be empty.
std::string GetDeviceDisplayName(const platform::DeviceInfo& device);

}  // namespace watch
