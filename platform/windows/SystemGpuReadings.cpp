/*
 * Joins a PDH counter and two further sources into one readings object that owns them; each call
 * builds a new set, so separate results share no open query.
 */
#include "platform/windows/SystemGpuReadings.h"

#include "platform/windows/AtiAdlLibrary.h"
#include "platform/windows/KmtAdapters.h"
#include "platform/windows/PdhEngineCounter.h"
#include "platform/windows/WindowsGpuReadings.h"

namespace platform::windows {

std::shared_ptr<GpuReadings> systemGpuReadings() {
  return std::make_shared<WindowsGpuReadings>(std::make_unique<PdhEngineCounter>(), std::make_unique<KmtAdapters>(),
                                              std::make_unique<AtiAdlLibrary>());
}

}  // namespace platform::windows
