#include "frontend/headless/ModelLog.h"

#include <algorithm>

namespace frontend::headless {
namespace {
std::string quoted(const std::string& text) { return "\"" + text + "\""; }
std::string onOff(const ui::CheckBox& box) { return quoted(box.caption()) + (box.checked() ? " on" : " off"); }
}  // namespace

ModelLog::ModelLog(app::TMainForm& main, device::THID& chooser, watch::TTool& tool, platform::EventLoop& loop,
                   Log& log)
    : m_(main), hid_(chooser), tool_(tool), loop_(loop), log_(log) {
  logStartState();
  statisticsLines_ = m_.TimeListBox.count();
  probeLines_ = m_.ListBox1.count();
  deviceCountdown_ = m_.ComboBox2.itemIndex();
  toolVisible_ = tool_.form.visible();
  barPosition_ = tool_.ProgressBar1.position();

  m_.StaticText2.setObserver([this] { later(linkScheduled_, &ModelLog::checkLink); });
  hid_.DevListBox.setObserver([this] { later(linkScheduled_, &ModelLog::checkLink); });
  m_.StaticText1.setObserver([this] { later(censusScheduled_, &ModelLog::logCensus); });
  m_.DeviceTreeView.setObserver([this] { later(censusScheduled_, &ModelLog::logCensus); });
  m_.CheckBox3.setObserver([this] { log_.info("device setting: " + onOff(m_.CheckBox3)); });
  m_.CheckBox4.setObserver([this] { log_.info("device setting: " + onOff(m_.CheckBox4)); });
  m_.ComboBox2.setObserver([this] { onDeviceCountdown(); });
  m_.Label4.setObserver([this] { log_.info("device firmware version: " + m_.Label4.caption()); });
  m_.TimeListBox.setObserver([this] { onStatistics(); });
  m_.ListBox1.setObserver([this] { onProbeLines(); });
  tool_.form.setObserver([this] { onToolForm(); });
  tool_.ProgressBar1.setObserver([this] { onToolBar(); });
}

ModelLog::~ModelLog() {
  lifetime_.end();
  for (ui::Control* control : observed()) control->setObserver(nullptr);
}

std::vector<ui::Control*> ModelLog::observed() const {
  return {&m_.StaticText2, &hid_.DevListBox, &m_.StaticText1, &m_.DeviceTreeView, &m_.CheckBox3,   &m_.CheckBox4,
          &m_.ComboBox2,   &m_.Label4,       &m_.TimeListBox, &m_.ListBox1,       &tool_.form, &tool_.ProgressBar1};
}

void ModelLog::later(bool& scheduled, void (ModelLog::*write)()) {
  if (scheduled) return;
  scheduled = true;
  loop_.post([this, &scheduled, write, log = lifetime_.token()] {
    if (log.gone()) return;
    scheduled = false;
    (this->*write)();
  });
}

void ModelLog::logStartState() {
  if (!m_.SettingsPath.empty()) log_.info("settings file: " + m_.SettingsPath);
  for (const ui::CheckBox* box : {&m_.CheckBox1, &m_.CheckBox2, &m_.CheckBox5, &m_.CheckBox7, &m_.CheckBox4})
    log_.info("setting: " + onOff(*box));
  log_.info("setting: on adapter loss " + quoted(m_.ComboBox3.text()));
  if (!m_.StaticText3.caption().empty()) log_.info("setting: " + quoted(m_.StaticText3.caption()));
  logCensus();
}

void ModelLog::checkLink() {
  LinkView now;
  now.linked = m_.DeviceLinked;
  now.count = hid_.DevListBox.count();
  now.status = m_.StaticText2.caption();
  const auto it = std::find(hid_.devices.begin(), hid_.devices.end(), m_.ActiveDevice);
  if (m_.ActiveDevice && it != hid_.devices.end()) now.active = static_cast<int>(it - hid_.devices.begin());
  if (lastLink_ == now) return;
  lastLink_ = now;
  if (!now.linked) {
    log_.notice("link down: " + quoted(now.status));
    return;
  }
  std::string device = "no device chosen";
  if (now.active >= 0)
    device = "device " + std::to_string(now.active + 1) + " of " + std::to_string(now.count) + ", " +
             quoted(m_.ActiveDevice->productName());
  log_.notice("link up: " + quoted(now.status) + " " + device);
}

void ModelLog::logCensus() {
  std::string names;
  for (const ui::TreeView::Node& node : m_.DeviceTreeView.nodes())
    for (const std::string& child : node.children) names += (names.empty() ? ": " : "; ") + quoted(child);
  log_.info("adapter census: " + quoted(m_.StaticText1.caption()) + names);
}

void ModelLog::onStatistics() {
  const ui::ListBox& list = m_.TimeListBox;
  if (list.count() < statisticsLines_ && list.count() == 0) log_.info("statistics list emptied");
  for (int i = std::min(statisticsLines_, list.count()); i < list.count(); ++i) log_.info("statistics: " + list.item(i));
  statisticsLines_ = list.count();
}

void ModelLog::onProbeLines() {
  // Each probe inserts its line at the top, one insertion per notice.
  const ui::ListBox& list = m_.ListBox1;
  if (list.count() > probeLines_) log_.info("probe: " + list.item(0));
  probeLines_ = list.count();
}

void ModelLog::onDeviceCountdown() {
  const int index = m_.ComboBox2.itemIndex();
  if (index == deviceCountdown_) return;
  deviceCountdown_ = index;
  log_.info("device setting: countdown " + (index < 0 ? std::string("not in the list") : quoted(m_.ComboBox2.text())));
}

void ModelLog::onToolForm() {
  const bool visible = tool_.form.visible();
  if (visible == toolVisible_) return;
  toolVisible_ = visible;
  barPosition_ = tool_.ProgressBar1.position();
  if (visible) {
    rebootRequested_ = false;
    // The window sets its text when it is shown, after this notice.
    later(countdownScheduled_, &ModelLog::logCountdownStart);
  } else if (!rebootRequested_) {
    log_.notice("countdown cancelled at " + std::to_string(barPosition_) + " of " +
                std::to_string(tool_.ProgressBar1.max()));
  }
}

void ModelLog::logCountdownStart() {
  if (!tool_.form.visible()) return;
  log_.warning("countdown started: " + quoted(tool_.form.caption()) + ", " + quoted(tool_.StaticText1.caption()) +
               ", " + rebootTime());
}

void ModelLog::onToolBar() {
  const ui::ProgressBar& bar = tool_.ProgressBar1;
  const int previous = barPosition_;
  barPosition_ = bar.position();
  if (!tool_.form.visible()) return;
  if (bar.position() < previous) {
    log_.notice("countdown restarted by a device change: " + rebootTime());
  } else if (m_.ComboBox3.itemIndex() > 0 && bar.position() == bar.max() - 2 && !rebootRequested_) {
    rebootRequested_ = true;
    log_.warning("countdown ended: reboot requested");
  }
}

std::string ModelLog::rebootTime() const {
  if (m_.ComboBox3.itemIndex() <= 0) return "no reboot";
  const ui::ProgressBar& bar = tool_.ProgressBar1;
  const int ticks = bar.max() - 2 - bar.position();  // one tick every 500 ms
  if (ticks <= 0) return "no reboot: the bar is past its end";
  return "reboot in " + std::to_string(ticks / 2) + (ticks % 2 ? ".5" : "") + " s";
}

void selectProbeHost(app::TMainForm& main, const std::string& host, Log& log) {
  ui::ComboBox& hosts = main.ComboBox1;
  int index = hosts.indexOfIgnoreCase(host);
  if (index < 0) {
    hosts.add(host);
    index = hosts.count() - 1;
  }
  hosts.setItemIndex(index);
  if (index == 0)
    log.info("probe off: " + quoted(hosts.text()));
  else
    log.info("probe host: " + quoted(hosts.text()) + ", every 3 s");
}

}  // namespace frontend::headless
