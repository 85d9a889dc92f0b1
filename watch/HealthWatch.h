#pragma once
// The rig-health watch: reads the census's adapters every few seconds off the UI thread, hands the
// readings to the rules on the loop, and opens a rule's countdown window when it acts (a reset for
// low load, a power-off for an overheating adapter).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/GpuReadings.h"
#include "platform/SystemServices.h"
#include "ui/ListBox.h"
#include "watch/HealthRules.h"
#include "watch/ToolForm.h"

namespace watch {

// Told of what the watch sees and does; every call comes on the UI thread.
class HealthObserver {
 public:
  virtual ~HealthObserver() = default;
  virtual void healthReadings(const std::vector<platform::GpuAdapter>& /*adapters*/,
                              const std::vector<platform::GpuReading>& /*readings*/) {}
  virtual void healthEvent(const HealthEvent& /*event*/) {}
};

class HealthWatch {
 public:
  static constexpr int kReadingIntervalMs = 5000;
  // Runs a reading somewhere other than the UI thread; by default a thread of its own.
  using OffLoop = std::function<void(std::function<void()>)>;
  static OffLoop ownThread();

  // `rebootItems` is the adapter-loss watch's list of choices, which the low-load countdown
  // offers too.
  HealthWatch(platform::EventLoop& loop, std::shared_ptr<platform::GpuReadings> readings, platform::Reboot& reboot,
              platform::PowerOff& powerOff, const std::vector<std::string>& rebootItems, OffLoop offLoop = ownThread());
  ~HealthWatch();
  HealthWatch(const HealthWatch&) = delete;
  HealthWatch& operator=(const HealthWatch&) = delete;

  void setAdapters(std::vector<platform::GpuAdapter> adapters) { adapters_ = std::move(adapters); }
  // Where each reading takes the census from instead, in the same pass off the UI thread, so an
  // adapter lost or added is seen without a census on the loop.
  using AdapterSource = std::function<std::vector<platform::GpuAdapter>()>;
  void setAdapterSource(AdapterSource source) { adapterSource_ = std::move(source); }
  // The probe's last answer; the low-load rule may wait for it. Until the probe has answered or
  // failed once, the network counts as not answering.
  void setOnline(bool online) { online_ = online; }
  void setSettings(const HealthSettings& settings);
  // A start or a relink: every rule counts anew.
  void restart() { rules_.restart(); }
  // Whether the watchdog is linked, asked at each reading: a new link is a relink, after which
  // every rule counts anew (the rig may have been reset by the watchdog meanwhile).
  void setLinkState(std::function<bool()> linked) { linkState_ = std::move(linked); }
  void setObserver(HealthObserver* observer) { observer_ = observer; }
  // Runs after each reading has been handed to the rules (the metrics take their copy then).
  void setAfterReading(std::function<void()> after) { afterReading_ = std::move(after); }

  const HealthSettings& settings() const { return rules_.settings(); }
  const std::vector<platform::GpuAdapter>& adapters() const { return adapters_; }
  // The last readings, one per adapter of the last reading's census (empty before the first).
  const std::vector<platform::GpuReading>& readings() const { return readings_; }
  bool counting(HealthRule rule) const { return rules_.counting(rule); }

  // The rules' countdown choices, as the settings select them.
  const ui::ComboBox& lowLoadChoice() const { return lowLoadChoice_; }
  const ui::ComboBox& hotChoice() const { return hotChoice_; }
  // The countdown windows: cancelled as the adapter-loss one is.
  TTool& lowLoadTool() { return *lowLoadTool_; }
  TTool& hotTool() { return *hotTool_; }

 private:
  struct Shared;
  // The power-off, asked for where the countdown window asks for its end.
  struct PowerOffEnd : platform::Reboot {
    explicit PowerOffEnd(platform::PowerOff& p) : powerOff(p) {}
    bool reboot() override { return powerOff.powerOff(); }
    void requestReboot(std::function<void(bool)> answered) override { powerOff.requestPowerOff(std::move(answered)); }
    platform::PowerOff& powerOff;
  };

  void startReading();
  void onReadings(std::vector<platform::GpuAdapter> adapters, std::vector<platform::GpuReading> readings);
  void act(HealthRule rule);

  platform::EventLoop& loop_;
  std::shared_ptr<platform::GpuReadings> source_;
  OffLoop offLoop_;
  std::shared_ptr<Shared> shared_;
  PowerOffEnd powerOffEnd_;
  ui::ComboBox lowLoadChoice_{"LowLoadChoice"};
  ui::ComboBox hotChoice_{"HotChoice"};
  std::unique_ptr<TTool> lowLoadTool_;
  std::unique_ptr<TTool> hotTool_;
  HealthRules rules_;
  std::vector<platform::GpuAdapter> adapters_;
  std::vector<platform::GpuReading> readings_;
  AdapterSource adapterSource_;
  std::function<bool()> linkState_;
  bool linked_ = false;
  bool online_ = false;
  bool reading_ = false;
  HealthObserver* observer_ = nullptr;
  std::function<void()> afterReading_;
  std::unique_ptr<platform::Timer> timer_;
};

// The power-off choices: the reboot list's countdowns, with the power-off as their end, named by
// their real length ("выключение через 59 с" for choice 1).
std::vector<std::string> powerOffChoiceItems();

}  // namespace watch
