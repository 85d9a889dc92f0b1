#pragma once
// Pieces of the video adapter census that need no window.
#include <string>

#include <vector>

#include "platform/DeviceClasses.h"
#include "platform/GpuReadings.h"

namespace watch {

// The text of the display class's node in the adapter tree, whatever the system calls the class.
inline constexpr const char* kDisplayClassNodeText = "Видеоадаптеры";
// A display name holds at most this many characters (the length the adapter page was laid out for).
inline constexpr size_t kDisplayNameLimit = 257;

// The device's friendly name, else its device description; may be empty.
std::string GetDeviceDisplayName(const platform::DeviceInfo& device);

// The display class's present devices as the readings' sources need them, in the census's order.
// Safe on any thread when `classes` is (the Linux census asks udev afresh at each call).
std::vector<platform::GpuAdapter> censusAdapters(platform::DeviceClasses& classes);
// The same from display devices a census has found already.
std::vector<platform::GpuAdapter> adaptersOf(const std::vector<platform::DeviceInfo>& devices);

}  // namespace watch
