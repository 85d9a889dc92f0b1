#pragma once
// Prometheus' text exposition format (version 0.0.4), written by the program itself where
// prometheus-cpp is not built (korvel.exe): the same text, byte for byte, as the module's
// serializer writes for the same families.
#include <string>
#include <vector>

#include "metrics/Families.h"

namespace metrics {

std::string textExposition(const std::vector<MetricFamily>& families);

}  // namespace metrics
