#include "app/MainForm.h"

#include <string>

#include "app/HealthPage.h"
#include "app/Vendor.h"
#include "settings/IniFile.h"
#include "watch/PresetHosts.h"

namespace app {

namespace {
std::vector<std::string> countdownItems() {
  std::vector<std::string> items;
  for (int i = 1; i <= 10; ++i) items.push_back(std::to_string(i) + " мин перед перезагрузкой");
  return items;
}

std::vector<std::string> rebootChoiceItems() {
  return {"Нет действий",
          "перезагрузка через 2 минуты",
          "перезагрузка через 3минуты",
          "перезагрузка через 4 минуты",
          "перезагрузка через 5 минуты",
          "перезагрузка через 6 минуты",
          "перезагрузка через 7 минуты",
          "перезагрузка через 8 минуты",
          "перезагрузка через 9 минуты",
          "перезагрузка через 10 минуты"};
}
}  // namespace

TMainForm::TMainForm(Services& s) : services(s) {
  buildWindow();
  wireHandlers();
  Timer1 = services.loop.createTimer(500, [this] { Timer1Timer(); });
  TimerPing = services.loop.createTimer(3000, [this] { TimerPingTimer(); });
  // The controller comes with the window; the program entry posts its first notice once all
  // three windows exist.
  HidCtl = services.makeHidController ? services.makeHidController(services.hid, services.loop)
                                      : device::HidController::create(services.hid, services.loop);
  HidCtl->onDeviceChange = [this] { HidCtlDeviceChange(); };
  HidCtl->onDeviceData = [this](device::HidDevice& d, uint8_t id, const uint8_t* data, uint16_t size) {
    ShowRead(d, id, data, size);
  };
  if (services.sessionEnd)
    services.sessionEnd->start([this](const platform::EndNotice& notice) {
      if (notice.kind == platform::EndKind::ServiceStopped)
        ServiceStopped();
      else
        SessionEnding();
    });
}

TMainForm::~TMainForm() {
  if (services.sessionEnd) services.sessionEnd->stop();
}

void TMainForm::buildWindow() {
  application.title = "Korvel";
  form.setCaption("Korvel");

  GroupBox3.setVisible(false);  // shown while a device is linked

  const int devicePage = JvOutlookBar1.addPage("Korvel (Прибор)");
  JvOutlookBar1.addButton(devicePage, OutlookStatistics);
  JvOutlookBar1.addButton(devicePage, OutlookCountdown);
  JvOutlookBar1.addButton(devicePage, OutlookDeviceSettings);
  JvOutlookBar1.addButton(devicePage, OutlookDeviceList);
  const int programPage = JvOutlookBar1.addPage("Программа");
  JvOutlookBar1.addButton(programPage, OutlookPing);
  JvOutlookBar1.addButton(programPage, OutlookAdapters);
  JvOutlookBar1.addButton(programPage, OutlookProgramSettings);
  JvOutlookBar1.addButton(programPage, OutlookUpdate);
  JvOutlookBar1.setActivePage(0);
  OutlookDeviceList.setEnabled(false);

  for (ui::TabSheet* page : {&TabSheet1, &TabSheet2, &TabSheet3, &TabSheet4, &TabSheet5, &TabSheet6, &TabSheet7,
                             &TabSheet8, &TabSheet9})
    PageControl1.addPage(*page);

  BitBtn2.setVisible(false);
  ComboBox2.setItems(countdownItems());
  CheckBox6.setEnabled(false);

  std::vector<std::string> hosts{"Выключен"};
  for (const char* host : watch::kPresetHosts) hosts.emplace_back(host);
  ComboBox1.setItems(hosts);

  BitBtn5.setEnabled(false);
  ComboBox3.setItems(rebootChoiceItems());
  ComboBox3.setItemIndex(0);

  // The rig-health page, last on the program's bar page; its action list is ComboBox3's.
  Health = std::make_unique<HealthPage>(*this);
  JvOutlookBar1.addButton(programPage, Health->OutlookHealth);
  PageControl1.addPage(Health->TabSheetHealth);

  HistoryListBox.setVisible(false);
  InfoButton.setVisible(false);
  GroupBox5.setVisible(false);

  JvTrayIcon1.menu = {{"N5", "Показать/Скрыть", [this] { N5Click(); }},
                      {"N6", "Закрыть программу", [this] { N6Click(); }}};
  JvTrayIcon1.setActive(true);
}

void TMainForm::wireHandlers() {
  form.onClose = [this] { FormClose(); };
  form.onMinimize = [this] { FormMinimize(); };

  OutlookStatistics.onClick = [this] { OutlookStatisticsClick(); };
  OutlookCountdown.onClick = [this] { OutlookCountdownClick(); };
  OutlookDeviceSettings.onClick = [this] { OutlookDeviceSettingsClick(); };
  OutlookDeviceList.onClick = [this] { OutlookDeviceListClick(); };
  OutlookPing.onClick = [this] { OutlookPingClick(); };
  OutlookAdapters.onClick = [this] { OutlookAdaptersClick(); };
  OutlookProgramSettings.onClick = [this] { OutlookProgramSettingsClick(); };
  OutlookUpdate.onClick = [this] { OutlookUpdateClick(); };

  Image9.onClick = [this] { services.desktop.openUrl(vendor::kUpdatePage); };
  Image3.onDblClick = [this] { services.desktop.openUrl(vendor::kHomePage); };
  Image8.onDblClick = [this] { services.desktop.openUrl(vendor::kMapPage); };
  Image2.onDblClick = [this] { services.desktop.openUrl(vendor::kMapPage); };
  N1.onClick = [this] { CopyToClipboard(std::string("|") + vendor::kEmail + "|"); };
  N2.onClick = [this] { CopyToClipboard(vendor::kMessengerNumber1); };
  N3.onClick = [this] { CopyToClipboard(vendor::kMessengerNumber2); };
  N4.onClick = [this] { CopyToClipboard(vendor::kMessengerLogin); };
  JvTrayIcon1.onDblClick = [this] { JvTrayIcon1DblClick(); };

  BitBtn2.onClick = [this] { BitBtn2Click(); };
  BitBtn3.onClick = [this] { BitBtn3Click(); };
  ComboBox2.onChange = [this] { ComboBox2Change(); };
  CheckBox3.onClick = [this] { CheckBox3Click(); };
  CheckBox4.onClick = [this] { CheckBox4Click(); };
  BitBtn1.onClick = [this] { BitBtn1Click(); };
  BitBtn4.onClick = [this] { BitBtn4Click(); };
  BitBtn5.onClick = [this] { BitBtn5Click(); };
  ComboBox3.onChange = [this] { ComboBox3Change(); };
  CheckBox1.onClick = [this] { CheckBox1Click(); };
  CheckBox2.onClick = [this] { CheckBox2Click(); };
  CheckBox5.onClick = [this] { CheckBox5Click(); };
  CheckBox7.onClick = [this] {
    FollowShutdownDelayLock();
    CheckBox7Click();
  };
  JvSwitch1.onClick = [this] { JvSwitchClick(JvSwitch1, 80); };
  JvSwitch2.onClick = [this] { JvSwitchClick(JvSwitch2, 90); };
  JvSwitch3.onClick = [this] { JvSwitchClick(JvSwitch3, 130); };
  JvSwitch4.onClick = [this] { JvSwitchClick(JvSwitch4, 100); };
  JvSwitch5.onClick = [this] { JvSwitchClick(JvSwitch5, 120); };
  JvSwitch6.onClick = [this] { JvSwitchClick(JvSwitch6, 110); };
}

void TMainForm::WriteFrame(const std::vector<uint8_t>& frameBytes) {
  if (!ActiveDevice) return;
  Frames.WriteFrame(*ActiveDevice, frameBytes);
  observer().frameWritten(device::frame::KindOf(frameBytes));
}

void TMainForm::WriteFrame(const device::FrameWriter::Builder& build) {
  if (!ActiveDevice) return;
  std::vector<uint8_t> built;
  Frames.WriteFrame(*ActiveDevice, [&build, &built] { return built = build(); });
  observer().frameWritten(device::frame::KindOf(built));
}

ProgramObserver& TMainForm::observer() const {
  static ProgramObserver nobody;
  return services.observer ? *services.observer : nobody;
}

void TMainForm::FormCreate() {
  // The first link tick asks the device for its reset statistics; the program page shows the
  // version; the window offers neither a close box nor a Close command (the tray ends the program).
  StatisticsQueryPending = true;
  Label3.setCaption(kProgramVersion);
  form.setCloseCommand(false);
  // The settings file is opened for the booleans and closed once the reboot choice and the
  // stored adapter count are read, also when a read or the census in between fails.
  try {
    LoadSettingsBooleans();
    // The first adapter census; its count shows at once.
    RunCensus();
    StaticText1.setCaption("Найдено " + std::to_string(CurrentCardCount));
    LoadSettingsRest();
    Health->load(*startupReader_);
  } catch (...) {
    startupReader_.reset();
    throw;
  }
  startupReader_.reset();
  // The check boxes from the stored booleans (a box stored as true runs its handler and stores
  // itself again), then the window hidden in the tray or shown, then the adapter watch readied.
  ApplySettingsCheckBoxes();
  ApplyHideAtStart();
  PrepareAdapterWatch();
  // No page shows its tab: the buttons of the bar on the left choose the page.
  for (ui::TabSheet* page : {&TabSheet6, &TabSheet1, &TabSheet2, &TabSheet4, &TabSheet5, &TabSheet3, &TabSheet7,
                             &TabSheet8, &Health->TabSheetHealth})
    page->setTabVisible(false);
}

void TMainForm::ShowPage(ui::TabSheet& page) { PageControl1.showOnly(page); }

void TMainForm::OutlookStatisticsClick() {
  EmptyStatisticsList();
  StatisticsQueryPending = true;
  ShowPage(TabSheet3);
}

void TMainForm::OutlookCountdownClick() {
  SettingsQueryPending = true;
  ShowPage(TabSheet1);
}

void TMainForm::OutlookDeviceSettingsClick() { ShowPage(TabSheet5); }

void TMainForm::OutlookDeviceListClick() {
  // Modal: the main window takes no clicks meanwhile, while ticks and reports go on.
  if (HID) services.desktop.showModal(HID->form);
}

void TMainForm::OutlookPingClick() { ShowPage(TabSheet7); }

void TMainForm::OutlookAdaptersClick() {
  StaticText1.setCaption("Найдено " + std::to_string(CurrentCardCount));
  BitBtn5.setEnabled(SavedCardCount != CurrentCardCount);
  ShowPage(TabSheet4);
}

void TMainForm::OutlookProgramSettingsClick() { ShowPage(TabSheet6); }

void TMainForm::OutlookUpdateClick() { services.desktop.openUrl(vendor::kUpdatePage); }

void TMainForm::ToggleApplication() {
  // A minimized window counts as hidden.
  if (form.showing())
    JvTrayIcon1.hideApplication(form, application);
  else
    JvTrayIcon1.showApplication(form, application);
}

void TMainForm::JvTrayIcon1DblClick() { ToggleApplication(); }

void TMainForm::N5Click() {
  ToggleApplication();
  DevListBoxClick();
}

void TMainForm::FormMinimize() { JvTrayIcon1.hideApplication(form, application); }

void TMainForm::CopyToClipboard(const std::string& text) {
  if (!services.desktop.setClipboardText(text)) ShowError("Cannot open clipboard.");
}

void TMainForm::ShowError(const std::string& text) {
  if (holdingErrorBoxes_)
    heldErrorBoxes_.push_back(text);
  else
    services.desktop.showError(text);
}

void TMainForm::showHeldErrorBoxes() {
  holdingErrorBoxes_ = false;
  if (heldErrorBoxes_.empty()) return;
  errorBoxesAtStart_ = true;
  services.loop.post([this, window = lifetime_.token(), texts = std::move(heldErrorBoxes_)] {
    for (const std::string& text : texts)
      if (!window.gone()) services.desktop.showError(text);
  });
  heldErrorBoxes_.clear();
}

void TMainForm::Terminate() { services.loop.quit(); }

void TMainForm::N6Click() {
  using platform::BoxAnswer;
  platform::MessageBoxRequest box{"", "Korvel", platform::BoxIcon::Question, platform::BoxButtons::YesNo,
                                  BoxAnswer::Yes};
  if (DeviceLinked) {
    box.text = "Закрыть программу и отключить автоперезагрущик?.";
    if (services.desktop.messageBox(box) != BoxAnswer::Yes) return;
    // The device may have left while the question was open, or the session may have ended
    // meanwhile (its ShutdownNotice is then the last word to the device).
    if (DeviceLinked && !services.loop.quitting()) WriteFrame(device::frame::DisableWatchdog);
    Terminate();
  } else {
    box.text = "Закрыть программу?";
    if (services.desktop.messageBox(box) != BoxAnswer::Yes) return;
    Terminate();
  }
}

bool TMainForm::WMShutdown() {
  if (CheckBox7.checked() && DeviceLinked) {
    WriteFrame(device::frame::ShutdownNotice);
    Terminate();
    return true;
  }
  return false;
}

void TMainForm::FormClose() {
  // Windows asks every window of the program to close at once (taskkill, installers): once the
  // program is on its way out, a further close says nothing to the device again.
  if (services.loop.quitting()) return;
  if (CheckBox7.checked() && DeviceLinked) WriteFrame(device::frame::ShutdownNotice);
  Terminate();
}

void TMainForm::SessionEnding() {
  // A second announcement while the program is already on its way out sends nothing again.
  if (services.loop.quitting()) return;
  // The forced reboot of the adapter watch sends no frame; on Linux it comes back here as the
  // system's shutdown announcement, which must not turn it into an orderly end.
  if (!(Tool && Tool->rebootAccepted())) WMShutdown();
  Terminate();
  if (services.sessionEnd) services.sessionEnd->holdShutdownDelay(false);
}

void TMainForm::ServiceStopped() {
  if (services.loop.quitting()) return;
  // The service manager stops the program while the machine runs (an administrator, a package
  // being removed): the user's close, as "Закрыть программу" confirmed. The device stops
  // counting, so that it cannot reset a machine that is still running once its countdown ends.
  // After an accepted forced reboot the machine is going down: nothing is sent, as then.
  if (DeviceLinked && !(Tool && Tool->rebootAccepted())) WriteFrame(device::frame::DisableWatchdog);
  Terminate();
  if (services.sessionEnd) services.sessionEnd->holdShutdownDelay(false);
}

void TMainForm::FollowShutdownDelayLock() {
  if (services.sessionEnd) services.sessionEnd->holdShutdownDelay(CheckBox7.checked());
}

}  // namespace app
