#include "metrics/module/Exposition.h"

#include <prometheus/metric_family.h>
#include <prometheus/text_serializer.h>

#include <sstream>

#include "metrics/Families.h"

namespace metrics {

namespace {

prometheus::MetricFamily prometheusFamily(const MetricFamily& family) {
  const bool counter = family.type == MetricType::Counter;
  prometheus::MetricFamily out{family.name, family.help,
                               counter ? prometheus::MetricType::Counter : prometheus::MetricType::Gauge, {}};
  for (const MetricSample& sample : family.samples) {
    prometheus::ClientMetric m;
    for (const auto& [name, value] : sample.labels) m.label.push_back({name, value});
    if (counter)
      m.counter.value = sample.value;
    else
      m.gauge.value = sample.value;
    out.metric.push_back(std::move(m));
  }
  return out;
}

}  // namespace

std::string exposition(const Snapshot& snapshot) {
  std::vector<prometheus::MetricFamily> out;
  for (const MetricFamily& family : families(snapshot)) out.push_back(prometheusFamily(family));
  std::ostringstream text;
  prometheus::TextSerializer().Serialize(text, out);
  return text.str();
}

}  // namespace metrics
