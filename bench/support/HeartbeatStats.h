#pragma once
// What the heartbeat benchmarks report: the delay from each link to its first ReadSettings, and
// over consecutive Heartbeats of one link the interval's deviation from the 500 ms period.
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

class HeartbeatStats {
 public:
  static constexpr int64_t kPeriodUs = 500'000;
  static constexpr int64_t kGapUs = 1'000'000;

  // Room for `beats` Heartbeats and `links` links, so that a long run's records do not show as
  // the program's memory growth.
  HeartbeatStats(size_t beats, size_t links);

  static int64_t nowUs();  // the steady clock

  // A watchdog device was opened as handle `handle` (the program links it right after).
  void linked(int handle, int64_t atUs);
  void readSettings(int handle, int64_t atUs);
  void heartbeat(int handle, int64_t atUs);

  struct Summary {
    double firstMaxMs = -1;  // the slowest link to first ReadSettings; -1: none
    double p50Ms = 0, p99Ms = 0, maxMs = 0;
    int gaps = 0;
    long beats = 0;
    long links = 0, linksServed = 0;  // links, and those whose ReadSettings went out
  };
  Summary summary() const;
  // When the first ReadSettings at or after `fromUs` went out; -1 when none has yet.
  int64_t firstServedSince(int64_t fromUs) const;
  // When the first link at or after `fromUs` came; -1 when none has yet.
  int64_t firstLinkSince(int64_t fromUs) const;
  // "first=11.0ms p50=0.4ms p99=1.2ms max=3.1ms gaps=0 beats=120"
  static std::string format(const Summary& s);

 private:
  struct Link {
    int handle;
    int64_t atUs;
    bool served = false;
  };
  std::vector<Link> links_;
  std::vector<double> firstMs_;
  std::vector<float> deviationsMs_;
  std::vector<int64_t> servedUs_;  // each link's ReadSettings, in order
  int lastHandle_ = -1;
  int64_t lastBeatUs_ = 0;
  int gaps_ = 0;
  long beats_ = 0;
};

// The value below which `fraction` of `values` lie (nearest rank); 0 for none. Sorts `values`.
double percentile(std::vector<float>& values, double fraction);

}  // namespace bench
