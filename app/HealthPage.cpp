/*
 * Keeps the page's controls, the stored health settings and the running watch in step. Settings
 * reach the controls through showSettings and come back through controlChanged, which writes them
 * out and hands them to the watch. Both convert between list positions and values with the
 * constants below, so the two must stay exact inverses. The watch reports back through
 * healthReadings, which fills the list and the summary. watch_ stays null until load creates it,
 * and for good where the services lack readings or a power-off, so each use outside load tests it
 * first.
 */
#include "app/HealthPage.h"

#include "app/MainForm.h"
#include "settings/HealthSettingsFile.h"
#include "settings/IniFile.h"
#include "watch/Census.h"

namespace app {

namespace {

// The threshold lists' items and the values they stand for.
constexpr int kPercentLow = 10, kPercentStep = 10, kPercentCount = 9;
// Runs from 3 to 30 minutes in steps of one, so index and value differ only by the low bound.
constexpr int kMinutesLow = 3, kMinutesCount = 28;
// Nine items from 60 to 100 °C. The item texts and both conversions use these constants, so
// changing one moves them together.
constexpr int kCelsiusLow = 60, kCelsiusStep = 5, kCelsiusCount = 9;

std::vector<std::string> percentItems() {
  std::vector<std::string> items;
  for (int i = 0; i < kPercentCount; ++i) items.push_back("ниже " + std::to_string(kPercentLow + i * kPercentStep) + " %");
  return items;
}

std::vector<std::string> minutesItems() {
  std::vector<std::string> items;
  for (int i = 0; i < kMinutesCount; ++i) items.push_back(std::to_string(kMinutesLow + i) + " мин");
  return items;
}

std::vector<std::string> celsiusItems() {
  std::vector<std::string> items;
  for (int i = 0; i < kCelsiusCount; ++i) items.push_back("от " + std::to_string(kCelsiusLow + i * kCelsiusStep) + " °C");
  return items;
}

std::vector<std::string> itemsOf(const ui::ComboBox& box) {
  std::vector<std::string> items;
  for (int i = 0; i < box.count(); ++i) items.push_back(box.item(i));
  return items;
}

// Readings are never negative; rounded by hand, for the program without a window links no libm.
std::string whole(double value) { return std::to_string(static_cast<long>(value + 0.5)); }

}  // namespace

// The form's ComboBox3 must already have its items, as they are copied here; buildWindow fills it
// before it creates this page. The lists are filled before showSettings, which selects by index.
HealthPage::HealthPage(TMainForm& form) : form_(form) {
  LowLoadPercent.setItems(percentItems());
  LowLoadMinutes.setItems(minutesItems());
  LowLoadAction.setItems(itemsOf(form.ComboBox3));
  HotCelsius.setItems(celsiusItems());
  HotAction.setItems(watch::powerOffChoiceItems());
  HealthState.setCaption(kNoReadings);
  showSettings();
  OutlookHealth.onClick = [this] { OutlookHealthClick(); };
  for (ui::CheckBox* box : {&LowLoadCheck, &LowLoadOnline, &HotCheck}) box->onClick = [this] { controlChanged(); };
  for (ui::ComboBox* box : {&LowLoadPercent, &LowLoadMinutes, &LowLoadAction, &HotCelsius, &HotAction})
    box->onChange = [this] { controlChanged(); };
}

HealthPage::~HealthPage() = default;

void HealthPage::load(const settings::IniFile& ini) {
  settings_ = settings::readHealthSettings(ini);
  showSettings();
  Services& s = form_.services;
  // Without both services there is no watch, but the controls already show the settings and still
  // write changes.
  if (!s.gpuReadings || !s.powerOff) return;
  watch_ = std::make_unique<watch::HealthWatch>(s.loop, s.gpuReadings, s.reboot, *s.powerOff, itemsOf(form_.ComboBox3),
                                                s.gpuOffLoop ? s.gpuOffLoop : watch::HealthWatch::ownThread());
  watch_->setSettings(settings_);
  // A given adapter source takes precedence. Otherwise the adapters come from the form's last
  // census, which FormCreate runs before it calls load.
  if (s.gpuAdapters)
    watch_->setAdapterSource(s.gpuAdapters);
  else
    watch_->setAdapters(watch::adaptersOf(form_.CensusDisplayDevices));
  // The form is captured by reference, so each call sees the link as it is then, not as it was at
  // load.
  watch_->setLinkState([&form = form_] { return form.DeviceLinked; });
  watch_->setObserver(this);
}

void HealthPage::adaptersChanged() {
  // After the main window's census of the same notice.
  if (watch_ && !form_.services.gpuAdapters) watch_->setAdapters(watch::adaptersOf(form_.CensusDisplayDevices));
}

void HealthPage::OutlookHealthClick() { form_.ShowPage(TabSheetHealth); }

void HealthPage::setOnline(bool online) {
  if (watch_) watch_->setOnline(online);
}

void HealthPage::showSettings() {
  // Setting a control can run its handler. Without this flag controlChanged would read the
  // controls half set, write that mixture to the file and replace settings_ with it.
  showing_ = true;
  LowLoadCheck.setChecked(settings_.lowLoadOn);
  // A stored 30 % gives (30 - 10) / 10, index 2.
  LowLoadPercent.setItemIndex((settings_.lowLoadPercent - kPercentLow) / kPercentStep);
  LowLoadMinutes.setItemIndex(settings_.lowLoadMinutes - kMinutesLow);
  LowLoadOnline.setChecked(settings_.lowLoadOnlyOnline);
  LowLoadAction.setItemIndex(settings_.lowLoadAction);
  HotCheck.setChecked(settings_.hotOn);
  HotCelsius.setItemIndex((settings_.hotCelsius - kCelsiusLow) / kCelsiusStep);
  HotAction.setItemIndex(settings_.hotAction);
  showing_ = false;
}

// Rebuilds the whole settings from all the controls, whichever one changed, so a single handler
// serves them all.
void HealthPage::controlChanged() {
  if (showing_) return;
  watch::HealthSettings next;
  next.lowLoadOn = LowLoadCheck.checked();
  next.lowLoadPercent = kPercentLow + LowLoadPercent.itemIndex() * kPercentStep;
  next.lowLoadMinutes = kMinutesLow + LowLoadMinutes.itemIndex();
  next.lowLoadOnlyOnline = LowLoadOnline.checked();
  next.lowLoadAction = LowLoadAction.itemIndex();
  next.hotOn = HotCheck.checked();
  // The inverse of showSettings: index 5 gives 60 + 5 * 5, 85 °C.
  next.hotCelsius = kCelsiusLow + HotCelsius.itemIndex() * kCelsiusStep;
  next.hotAction = HotAction.itemIndex();
  // A write that fails has shown its box; as with every other setting, the controls and the rules
  // keep what the user chose for this run.
  form_.WriteSettings(settings::healthSettingValues(next));
  settings_ = next;
  if (watch_) watch_->setSettings(settings_);
}

// An adapter with neither value gets the no-data text; if just one is missing, a question mark
// stands in its place. A load of 42.6 and a temperature of 61.2 read "загрузка 43 %, 61 °C".
std::string HealthPage::adapterLine(const platform::GpuAdapter& adapter, const platform::GpuReading& reading) {
  if (!reading.any()) return adapter.name + " — нет данных";
  std::string line = adapter.name + " —";
  line += reading.utilizationPercent ? " загрузка " + whole(*reading.utilizationPercent) + " %" : " загрузка ?";
  line += reading.temperatureCelsius ? ", " + whole(*reading.temperatureCelsius) + " °C" : ", температура ?";
  return line;
}

void HealthPage::healthReadings(const std::vector<platform::GpuAdapter>& adapters,
                                const std::vector<platform::GpuReading>& readings) {
  std::vector<std::string> lines;
  int reading = 0;
  // Adapters and readings are paired by index, and the loop stops at the shorter list.
  for (size_t i = 0; i < adapters.size() && i < readings.size(); ++i) {
    lines.push_back(adapterLine(adapters[i], readings[i]));
    if (readings[i].any()) ++reading;
  }
  // The list is replaced only when a line differs, so unchanged readings leave the control alone.
  if (lines != HealthList.items()) HealthList.setItems(std::move(lines));
  // The total counts the adapters, including those without data: two answering out of three give
  // "2 из 3".
  HealthState.setCaption(reading == 0 ? std::string(kNoReadings)
                                      : "Показания дают " + std::to_string(reading) + " из " +
                                            std::to_string(adapters.size()));
}

}  // namespace app
