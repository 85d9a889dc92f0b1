#pragma once
// The snapshot as Prometheus metric families: names after Prometheus' conventions (the korvel_
// prefix, base units, _total for counters), each with its help text. No family carries a host
// name (the probe's only when the user allowed it) or a path. The one list of the program's
// metrics, whichever writer puts them into the text format.
#include <string>
#include <utility>
#include <vector>

#include "metrics/Snapshot.h"

namespace metrics {

enum class MetricType { Counter, Gauge };
using Labels = std::vector<std::pair<std::string, std::string>>;  // name, value; in this order

struct MetricSample {
  Labels labels;
  double value = 0;
};

struct MetricFamily {
  std::string name;
  std::string help;
  MetricType type = MetricType::Gauge;
  std::vector<MetricSample> samples;
};

std::vector<MetricFamily> families(const Snapshot& snapshot);

}  // namespace metrics
