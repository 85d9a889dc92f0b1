#include "frontend/headless/HealthLog.h"

#include <cstdio>

namespace frontend::headless {

namespace {

const char* ruleName(watch::HealthRule rule) {
  return rule == watch::HealthRule::LowLoad ? "low-load rule" : "overheating rule";
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

HealthLog::HealthLog(watch::HealthWatch& health, platform::EventLoop& loop, Log& log)
    : health_(health), loop_(loop), log_(log), resetLog_(log, "reset"), powerOffLog_(log, "power-off") {
  logSettings();
  health_.setObserver(this);
  health_.lowLoadTool().observer = &resetLog_;
  health_.hotTool().observer = &powerOffLog_;
  health_.lowLoadTool().form.setObserver(
      [this] { onToolForm(health_.lowLoadTool(), health_.lowLoadChoice(), lowLoadVisible_, ruleName(watch::HealthRule::LowLoad)); });
  health_.hotTool().form.setObserver(
      [this] { onToolForm(health_.hotTool(), health_.hotChoice(), hotVisible_, ruleName(watch::HealthRule::Hot)); });
}

HealthLog::~HealthLog() {
  health_.setObserver(nullptr);
  health_.lowLoadTool().observer = nullptr;
  health_.hotTool().observer = nullptr;
  health_.lowLoadTool().form.setObserver(nullptr);
  health_.hotTool().form.setObserver(nullptr);
}

void HealthLog::logSettings() {
  const watch::HealthSettings& s = health_.settings();
  if (s.lowLoadOn)
    log_.info("setting: low-load rule on: average load below " + std::to_string(s.lowLoadPercent) + " % for " +
              std::to_string(s.lowLoadMinutes) + " min" + (s.lowLoadOnlyOnline ? " while the probe's host answers" : "") +
              ", then " + quoted(health_.lowLoadChoice().text()));
  else
    log_.info("setting: low-load rule off");
  if (s.hotOn)
    log_.info("setting: overheating rule on: an adapter at " + std::to_string(s.hotCelsius) + " °C or more for " +
              std::to_string(watch::kHotSeconds) + " s, then " + quoted(health_.hotChoice().text()));
  else
    log_.info("setting: overheating rule off");
}

std::string HealthLog::readingsLine(const std::vector<platform::GpuAdapter>& adapters,
                                    const std::vector<platform::GpuReading>& readings) {
  std::string line;
  bool any = false;
  for (size_t i = 0; i < adapters.size(); ++i) {
    const platform::GpuReading reading = i < readings.size() ? readings[i] : platform::GpuReading{};
    std::string part = "adapter " + std::to_string(i) + " " + quoted(adapters[i].name) + ": ";
    if (!reading.any()) {
      part += "no readings";
    } else {
      any = true;
      part += "load " + (reading.utilizationPercent ? number(*reading.utilizationPercent) + " %" : "unknown") +
              ", temperature " + (reading.temperatureCelsius ? number(*reading.temperatureCelsius) + " °C" : "unknown") +
              " (" + reading.source + ")";
    }
    line += (line.empty() ? "" : "; ") + part;
  }
  if (!any) return adapters.empty() ? "GPU readings: no video adapter found" : "GPU readings: no adapter gives readings";
  return "GPU readings: " + line;
}

void HealthLog::healthReadings(const std::vector<platform::GpuAdapter>& adapters,
                               const std::vector<platform::GpuReading>& readings) {
  const std::string line = readingsLine(adapters, readings);
  const bool none = line.rfind("GPU readings: no ", 0) == 0;
  // No readings is said once, not every minute: nothing changes until a driver does.
  if (none) {
    if (line != lastNoReadingsLine_) log_.info(line + "; the rules do nothing without readings");
    lastNoReadingsLine_ = line;
    lastReadingsAt_.reset();
    return;
  }
  lastNoReadingsLine_.clear();
  const int64_t now = loop_.nowMs();
  if (lastReadingsAt_ && now - *lastReadingsAt_ < kReadingsEveryMs) return;
  lastReadingsAt_ = now;
  log_.info(line);
}

void HealthLog::healthEvent(const watch::HealthEvent& event) {
  using K = watch::HealthEvent::Kind;
  const watch::HealthSettings& s = health_.settings();
  switch (event.kind) {
    case K::Started:
      log_.info(std::string(ruleName(event.rule)) + ": counting" +
                (event.rule == watch::HealthRule::LowLoad
                     ? " (average load below " + std::to_string(s.lowLoadPercent) + " %, acts after " +
                           std::to_string(s.lowLoadMinutes) + " min)"
                     : " (an adapter at " + std::to_string(s.hotCelsius) + " °C or more, acts after " +
                           std::to_string(watch::kHotSeconds) + " s)"));
      break;
    case K::Cancelled:
      log_.info(std::string(ruleName(event.rule)) + ": cancelled: " + event.why);
      break;
    case K::Acts:
      log_.notice(std::string(ruleName(event.rule)) + ": acts");
      break;
    case K::ReadingsLost:
      log_.warning("adapter " + quoted(event.adapter) + " gives no readings any more; the rules wait for them");
      break;
  }
}

void HealthLog::onToolForm(watch::TTool& tool, const ui::ComboBox& choice, bool& visible, const char* rule) {
  if (tool.form.visible() == visible) return;
  visible = tool.form.visible();
  log_.info(std::string(rule) + ": countdown window " + (visible ? "shown: " + quoted(choice.text()) : "closed"));
}

void HealthLog::EndLog::rebootRequested(bool accepted) {
  log.notice(std::string(what) + " requested: " + (accepted ? "accepted" : "refused"));
}

}  // namespace frontend::headless
