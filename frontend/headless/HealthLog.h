#pragma once
// Logs the rig-health watch: its settings at start, the adapters' readings once a minute (and
// once when no adapter gives any), each rule's start, cancel and action, the adapters that stop
// giving readings, and what the countdown windows ask of the system.
#include <cstdint>
#include <optional>
#include <string>

#include "app/ProgramObserver.h"
#include "frontend/headless/Log.h"
#include "platform/EventLoop.h"
#include "watch/HealthWatch.h"

namespace frontend::headless {

class HealthLog : public watch::HealthObserver {
 public:
  static constexpr int64_t kReadingsEveryMs = 60000;

  HealthLog(watch::HealthWatch& health, platform::EventLoop& loop, Log& log);
  ~HealthLog() override;
  HealthLog(const HealthLog&) = delete;
  HealthLog& operator=(const HealthLog&) = delete;

  void healthReadings(const std::vector<platform::GpuAdapter>& adapters,
                      const std::vector<platform::GpuReading>& readings) override;
  void healthEvent(const watch::HealthEvent& event) override;

  // The line of one reading of every adapter, as logged.
  static std::string readingsLine(const std::vector<platform::GpuAdapter>& adapters,
                                  const std::vector<platform::GpuReading>& readings);

 private:
  // What a countdown window asked of the system, and its answer.
  struct EndLog : app::ProgramObserver {
    EndLog(Log& l, const char* w) : log(l), what(w) {}
    void rebootRequested(bool accepted) override;
    Log& log;
    const char* what;
  };

  void logSettings();
  // The window is observed as it becomes visible, before it shows its text: the choice says it.
  void onToolForm(watch::TTool& tool, const ui::ComboBox& choice, bool& visible, const char* rule);

  watch::HealthWatch& health_;
  platform::EventLoop& loop_;
  Log& log_;
  EndLog resetLog_;
  EndLog powerOffLog_;
  std::optional<int64_t> lastReadingsAt_;
  std::string lastNoReadingsLine_;
  bool lowLoadVisible_ = false;
  bool hotVisible_ = false;
};

}  // namespace frontend::headless
