// The module as the program holds it, on every system: its text through its table.
#include "metrics/Module.h"

#include <stdexcept>

#include "metrics/SnapshotAbi.h"

namespace metrics {

void appendText(void* context, const char* text, size_t size) {
  try {
    static_cast<std::string*>(context)->append(text, size);
  } catch (...) {
    // The module is calling: nothing may unwind into it. What came is then cut short.
  }
}

std::string Module::exposition(const Snapshot& snapshot) const {
  const korvel_metrics_snapshot lent = lend(snapshot);
  std::string text;
  if (api_->exposition(&lent, &appendText, &text) != 0) throw std::runtime_error(text);
  return text;
}

}  // namespace metrics
