#include <cstdlib>

#include "FuzzTargets.h"
#include "platform/HidDescriptor.h"

namespace fuzz {

void hidDescriptor(const uint8_t* data, size_t size) {
  const platform::HidReportLayout layout = platform::parseReportDescriptor(data, size);
  // The same bytes always give the same lengths.
  const platform::HidReportLayout again = platform::parseReportDescriptor(data, size);
  if (layout.caps.inputReportByteLength != again.caps.inputReportByteLength ||
      layout.caps.outputReportByteLength != again.caps.outputReportByteLength ||
      layout.inputPayloadBytes != again.inputPayloadBytes)
    std::abort();
}

}  // namespace fuzz
