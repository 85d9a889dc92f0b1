#pragma once
// The text exposition format, as /metrics serves it: the program's metric families written by
// prometheus-cpp's serializer.
#include <string>

#include "metrics/Snapshot.h"

namespace metrics {

std::string exposition(const Snapshot& snapshot);

}  // namespace metrics
