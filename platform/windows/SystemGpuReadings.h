#pragma once
// The adapters' readings from Windows' own sources: the "GPU Engine" counters, the kernel's
// adapter data and AMD's library where installed. Nothing is loaded until the first reading.
#include <memory>

#include "platform/GpuReadings.h"

namespace platform::windows {

std::shared_ptr<GpuReadings> systemGpuReadings();

}  // namespace platform::windows
