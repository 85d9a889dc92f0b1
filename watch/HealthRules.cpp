#include "watch/HealthRules.h"

#include <algorithm>

namespace watch {

namespace {
bool sameAdapters(const std::vector<platform::GpuAdapter>& a, const std::vector<platform::GpuAdapter>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.name == y.name && x.location == y.location;
  });
}
}  // namespace

void HealthRules::setSettings(const HealthSettings& settings) {
  if (settings == settings_) return;
  settings_ = settings;
  restart();
}

void HealthRules::restart() {
  adapters_.clear();
  gaveReadings_.clear();
  missing_.clear();
  lowSince_.reset();
  hotSince_.clear();
  hotStarted_ = false;
}

void HealthRules::hold(HealthRule rule, bool held) {
  if (rule == HealthRule::LowLoad) {
    lowHeld_ = held;
    if (held) lowSince_.reset();
  } else {
    hotHeld_ = held;
    if (held) {
      for (auto& since : hotSince_) since.reset();
      hotStarted_ = false;
    }
  }
}

bool HealthRules::counting(HealthRule rule) const {
  return rule == HealthRule::LowLoad ? lowSince_.has_value() : hotStarted_;
}

std::vector<HealthEvent> HealthRules::onSample(const HealthSample& sample) {
  std::vector<HealthEvent> events;
  // Another census (an adapter lost or added) is another rig: its counts begin anew, and an
  // adapter that went from the census is the adapter-loss watch's, not missing readings.
  if (!sameAdapters(sample.adapters, adapters_)) {
    if (lowSince_) events.push_back({HealthEvent::Kind::Cancelled, HealthRule::LowLoad, {}, "the adapters changed"});
    if (hotStarted_) events.push_back({HealthEvent::Kind::Cancelled, HealthRule::Hot, {}, "the adapters changed"});
    restart();
    adapters_ = sample.adapters;
    gaveReadings_.assign(adapters_.size(), false);
    missing_.assign(adapters_.size(), false);
    hotSince_.assign(adapters_.size(), std::nullopt);
  }
  bool readingsMissing = false;
  for (size_t i = 0; i < adapters_.size(); ++i) {
    const bool any = i < sample.readings.size() && sample.readings[i].any();
    if (any) {
      gaveReadings_[i] = true;
      missing_[i] = false;
    } else if (gaveReadings_[i]) {
      readingsMissing = true;
      if (!missing_[i]) {
        missing_[i] = true;
        events.push_back({HealthEvent::Kind::ReadingsLost, HealthRule::LowLoad, adapters_[i].name, {}});
      }
    }
  }
  if (settings_.lowLoadOn && !lowHeld_) lowLoad(sample, readingsMissing, events);
  if (settings_.hotOn && !hotHeld_) hot(sample, events);
  return events;
}

void HealthRules::lowLoad(const HealthSample& sample, bool readingsMissing, std::vector<HealthEvent>& events) {
  double sum = 0;
  int counted = 0;
  for (size_t i = 0; i < adapters_.size() && i < sample.readings.size(); ++i)
    if (const auto& load = sample.readings[i].utilizationPercent) {
      sum += *load;
      ++counted;
    }
  // What keeps the rule from counting, in the order the log says it.
  std::string why;
  if (readingsMissing)
    why = "an adapter gives no readings";
  else if (counted == 0)
    why = "no adapter gives its load";
  else if (settings_.lowLoadOnlyOnline && !sample.online)
    why = "the network does not answer";
  else if (sum / counted >= settings_.lowLoadPercent)
    why = "the load is back";
  if (!why.empty()) {
    if (lowSince_) events.push_back({HealthEvent::Kind::Cancelled, HealthRule::LowLoad, {}, why});
    lowSince_.reset();
    return;
  }
  if (!lowSince_) {
    lowSince_ = sample.atMs;
    events.push_back({HealthEvent::Kind::Started, HealthRule::LowLoad, {}, {}});
    return;
  }
  if (sample.atMs - *lowSince_ >= int64_t{settings_.lowLoadMinutes} * 60000) {
    events.push_back({HealthEvent::Kind::Acts, HealthRule::LowLoad, {}, {}});
    // A countdown the user cancels is followed by a new count, not by the next sample's action.
    lowSince_.reset();
  }
}

void HealthRules::hot(const HealthSample& sample, std::vector<HealthEvent>& events) {
  bool anyHot = false;
  bool acts = false;
  for (size_t i = 0; i < adapters_.size(); ++i) {
    const std::optional<double> celsius =
        i < sample.readings.size() ? sample.readings[i].temperatureCelsius : std::nullopt;
    // An adapter without a temperature is not hot: its time begins anew when it reads again.
    if (!celsius || *celsius < settings_.hotCelsius) {
      hotSince_[i].reset();
      continue;
    }
    anyHot = true;
    if (!hotSince_[i]) hotSince_[i] = sample.atMs;
    if (sample.atMs - *hotSince_[i] >= int64_t{kHotSeconds} * 1000) acts = true;
  }
  if (anyHot && !hotStarted_) events.push_back({HealthEvent::Kind::Started, HealthRule::Hot, {}, {}});
  if (!anyHot && hotStarted_)
    events.push_back({HealthEvent::Kind::Cancelled, HealthRule::Hot, {}, "no adapter is hot now"});
  hotStarted_ = anyHot;
  if (acts) {
    events.push_back({HealthEvent::Kind::Acts, HealthRule::Hot, {}, {}});
    for (auto& since : hotSince_) since.reset();
    hotStarted_ = false;
  }
}

}  // namespace watch
