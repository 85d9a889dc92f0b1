#pragma once
// The main window's rig-health page: the census adapters' load and temperature, and the two
// rules that act on them (a reset when every adapter idles, a power-off when one overheats).
// Each control writes its setting to the settings file at once and makes its rule count anew.
// Where the services give readings the page runs the health watch itself; elsewhere (the program
// without a window runs its own watch) it only holds the controls.
#include <memory>
#include <string>
#include <vector>

#include "app/Services.h"
#include "ui/CheckBox.h"
#include "ui/Control.h"
#include "ui/ListBox.h"
#include "ui/Pages.h"
#include "watch/HealthWatch.h"

namespace settings {
class IniFile;
}

namespace app {

class TMainForm;

class HealthPage : public watch::HealthObserver {
 public:
  static constexpr const char* kNoReadings = "Ни один видеоадаптер не даёт показаний";

  explicit HealthPage(TMainForm& form);
  ~HealthPage() override;
  HealthPage(const HealthPage&) = delete;
  HealthPage& operator=(const HealthPage&) = delete;

  // The navigation bar's button on the page "Программа", and the page it opens.
  ui::Button OutlookHealth{"OutlookHealth", "Нагрузка и температура"};
  ui::TabSheet TabSheetHealth{"TabSheetHealth", "Нагрузка и температура (программа)"};
  // The adapters, one line each, and what the readings come to.
  ui::ListBox HealthList{"HealthList"};
  ui::Label HealthState{"HealthState"};
  // The low-load rule.
  ui::CheckBox LowLoadCheck{"LowLoadCheck", "Действия при низкой загрузке видеоадаптеров"};
  ui::ComboBox LowLoadPercent{"LowLoadPercent"};
  ui::ComboBox LowLoadMinutes{"LowLoadMinutes"};
  ui::CheckBox LowLoadOnline{"LowLoadOnline", "Только пока ПИНГ проходит"};
  ui::ComboBox LowLoadAction{"LowLoadAction"};
  // The overheating rule.
  ui::CheckBox HotCheck{"HotCheck", "Действия при перегреве видеоадаптера"};
  ui::ComboBox HotCelsius{"HotCelsius"};
  ui::ComboBox HotAction{"HotAction"};

  // The stored settings into the controls (no write), and the watch started where it runs.
  void load(const settings::IniFile& ini);
  void OutlookHealthClick();
  // The machine's devices changed: where the census is not taken with each reading, the watch
  // reads the adapters of a new one.
  void adaptersChanged();
  // The probe's answer, for the rule that waits for the network.
  void setOnline(bool online);
  // The watch, where the page runs one (its countdown windows are the front end's to show).
  watch::HealthWatch* watch() { return watch_.get(); }
  const watch::HealthSettings& settings() const { return settings_; }

  void healthReadings(const std::vector<platform::GpuAdapter>& adapters,
                      const std::vector<platform::GpuReading>& readings) override;

  // One adapter's line in the list.
  static std::string adapterLine(const platform::GpuAdapter& adapter, const platform::GpuReading& reading);

 private:
  // The controls' state into the settings, written and handed to the watch.
  void controlChanged();
  void showSettings();

  TMainForm& form_;
  watch::HealthSettings settings_;
  std::unique_ptr<watch::HealthWatch> watch_;
  bool showing_ = false;  // the controls are being set from the settings: no write
};

}  // namespace app
