#pragma once
// The snapshot as Prometheus metric families: names after Prometheus' conventions (the korvel_
// prefix, base units, _total for counters), each with its help text. No family carries a host
// name (the probe's only when the user allowed it) or a path.
#include <string>
#include <vector>

#include <prometheus/metric_family.h>

#include "metrics/Snapshot.h"

namespace metrics {

std::vector<prometheus::MetricFamily> families(const Snapshot& snapshot);
// The text exposition format, as /metrics serves it.
std::string exposition(const Snapshot& snapshot);

}  // namespace metrics
