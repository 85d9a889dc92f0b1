#pragma once
// The snapshot as Prometheus metric families: names after Prometheus' conventions (the korvel_
// prefix, base units, _total for counters), each with its help text. No family carries a host
// name (the probe's only when the user allowed it) or a path.
#include <memory>
#include <string>
#include <vector>

#include <prometheus/collectable.h>
#include <prometheus/metric_family.h>

#include "metrics/Snapshot.h"

namespace metrics {

std::vector<prometheus::MetricFamily> families(const Snapshot& snapshot);
// The text exposition format, as /metrics serves it.
std::string exposition(const Snapshot& snapshot);

// What the listener collects: a copy of the shared snapshot at each scrape.
class SnapshotCollectable : public prometheus::Collectable {
 public:
  explicit SnapshotCollectable(const SharedSnapshot& shared) : shared_(shared) {}
  std::vector<prometheus::MetricFamily> Collect() const override { return families(shared_.copy()); }

 private:
  const SharedSnapshot& shared_;
};

}  // namespace metrics
