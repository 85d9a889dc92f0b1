#include "bench/support/HeartbeatStats.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace bench {

HeartbeatStats::HeartbeatStats(size_t beats, size_t links) {
  deviationsMs_.reserve(beats);
  links_.reserve(links);
  firstMs_.reserve(links);
  servedUs_.reserve(links);
}

int64_t HeartbeatStats::firstServedSince(int64_t fromUs) const {
  const auto it = std::lower_bound(servedUs_.begin(), servedUs_.end(), fromUs);
  return it == servedUs_.end() ? -1 : *it;
}

int64_t HeartbeatStats::firstLinkSince(int64_t fromUs) const {
  const auto it = std::find_if(links_.begin(), links_.end(), [fromUs](const Link& l) { return l.atUs >= fromUs; });
  return it == links_.end() ? -1 : it->atUs;
}

int64_t HeartbeatStats::nowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void HeartbeatStats::linked(int handle, int64_t atUs) { links_.push_back({handle, atUs}); }

void HeartbeatStats::readSettings(int handle, int64_t atUs) {
  for (Link& link : links_)
    if (link.handle == handle && !link.served) {
      link.served = true;
      servedUs_.push_back(atUs);
      firstMs_.push_back(static_cast<double>(atUs - link.atUs) / 1000.0);
    }
}

void HeartbeatStats::heartbeat(int handle, int64_t atUs) {
  ++beats_;
  // Intervals count within one link: while no device is linked no Heartbeat is due.
  if (handle == lastHandle_) {
    const int64_t interval = atUs - lastBeatUs_;
    deviationsMs_.push_back(static_cast<float>(std::llabs(interval - kPeriodUs)) / 1000.0f);
    if (interval > kGapUs) ++gaps_;
  }
  lastHandle_ = handle;
  lastBeatUs_ = atUs;
}

double percentile(std::vector<float>& values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(values.size())));
  return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

HeartbeatStats::Summary HeartbeatStats::summary() const {
  Summary s;
  std::vector<float> deviations = deviationsMs_;
  s.p50Ms = percentile(deviations, 0.50);
  s.p99Ms = percentile(deviations, 0.99);
  s.maxMs = deviations.empty() ? 0 : deviations.back();
  if (!firstMs_.empty()) s.firstMaxMs = *std::max_element(firstMs_.begin(), firstMs_.end());
  s.gaps = gaps_;
  s.beats = beats_;
  s.links = static_cast<long>(links_.size());
  s.linksServed = static_cast<long>(firstMs_.size());
  return s;
}

std::string HeartbeatStats::format(const Summary& s) {
  char line[160];
  if (s.firstMaxMs < 0)
    std::snprintf(line, sizeof line, "first=none");
  else
    std::snprintf(line, sizeof line, "first=%.1fms", s.firstMaxMs);
  std::string text = line;
  std::snprintf(line, sizeof line, " p50=%.2fms p99=%.2fms max=%.2fms gaps=%d beats=%ld", s.p50Ms, s.p99Ms, s.maxMs,
                s.gaps, s.beats);
  return text + line;
}

}  // namespace bench
