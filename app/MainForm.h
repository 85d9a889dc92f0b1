#pragma once
// The main window TMainForm: every control of the window as model state, the program's shared
// state, and the event handlers. The handlers of each subsystem are defined in that subsystem's
// folder (device/, watch/, settings/); this class ties them to one window, as the window's
// module does.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/ProgramObserver.h"
#include "app/Services.h"
#include "device/Frames.h"
#include "device/HidChooser.h"
#include "device/HidController.h"
#include "platform/Lifetime.h"
#include "ui/CheckBox.h"
#include "ui/Control.h"
#include "ui/Form.h"
#include "ui/ListBox.h"
#include "ui/Pages.h"
#include "ui/TreeView.h"
#include "watch/ToolForm.h"

namespace settings {
class IniFile;
}

namespace app {

class HealthPage;

inline constexpr const char* kProgramVersion = "3.5.1.0";
inline constexpr const char* kWatchdogProduct = "HID KORVEL";
inline constexpr int kHistoryLimit = 1000;  // newest lines kept in the report trace list
// Lines kept in the statistics list: far more than any device stores, so only a faulty device
// that sends records without end reaches it; past it the oldest line goes.
inline constexpr int kStatisticsLimit = 10000;

class TMainForm {
 public:
  explicit TMainForm(Services& services);
  ~TMainForm();

  Services& services;

  // ---- The window ---------------------------------------------------------------------------
  ui::Form form{"MainForm", "Korvel"};
  ui::Application application{"Korvel"};

  // Pictures and their hot spots.
  ui::Image Image9{"Image9"};  // vendor logo; click opens the update page
  ui::Image Image1{"Image1"};  // header picture
  ui::Image Image3{"Image3"};  // logo part of the header; double click opens the home page
  ui::Image Image8{"Image8"};  // street address; double click opens the map page
  ui::Image Image4{"Image4"};  // e-mail address; menu N1
  ui::Image Image5{"Image5"};  // first messenger number; menu N2
  ui::Image Image6{"Image6"};  // second messenger number; menu N3
  ui::Image Image7{"Image7"};  // messenger login; menu N4
  ui::Image Image2{"Image2"};  // street map; double click opens the map page
  ui::Button N1{"N1", "Скопировать в буфер"};
  ui::Button N2{"N2", "Скопировать в буфер"};
  ui::Button N3{"N3", "Скопировать в буфер"};
  ui::Button N4{"N4", "Скопировать в буфер"};

  // Status group.
  ui::Label GroupBox3{"GroupBox3", "Статус"};
  ui::Label StaticText2{"StaticText2"};
  ui::Label GroupBoxDeviceVersion{"GroupBoxDeviceVersion", "Версия прибора"};
  ui::Label Label4{"Label4", "Label4"};
  ui::Label GroupBoxProgramVersion{"GroupBoxProgramVersion", "Версия программы"};
  ui::Label Label3{"Label3", "Label3"};

  // Navigation bar.
  ui::OutlookBar JvOutlookBar1{"JvOutlookBar1"};
  ui::Button OutlookStatistics{"OutlookStatistics", "Статистика сбросов"};
  ui::Button OutlookCountdown{"OutlookCountdown", "Время обратного отсчета"};
  ui::Button OutlookDeviceSettings{"OutlookDeviceSettings", "Настройки"};
  ui::Button OutlookDeviceList{"OutlookDeviceList", "Список приборов"};
  ui::Button OutlookPing{"OutlookPing", "Проверка связи"};
  ui::Button OutlookAdapters{"OutlookAdapters", "Видеоадаптеры"};
  ui::Button OutlookProgramSettings{"OutlookProgramSettings", "Настройки"};
  ui::Button OutlookUpdate{"OutlookUpdate", "Обновление"};

  // Page area.
  ui::Label GroupBox1{"GroupBox1"};
  ui::PageControl PageControl1{"PageControl1"};
  ui::TabSheet TabSheet1{"TabSheet1", "Обратный отсчет(прибор)"};
  ui::TabSheet TabSheet2{"TabSheet2", "Обновление(программа)"};
  ui::TabSheet TabSheet3{"TabSheet3", "Статистика(прибор)"};
  ui::TabSheet TabSheet4{"TabSheet4", "Видеоадаптеры (программа)"};
  ui::TabSheet TabSheet5{"TabSheet5", "Настройки (прибор)"};
  ui::TabSheet TabSheet6{"TabSheet6", "Настройки (программы)"};
  ui::TabSheet TabSheet7{"TabSheet7", "Связь (ПИНГ)"};
  ui::TabSheet TabSheet8{"TabSheet8", "Действия (программа)"};
  ui::TabSheet TabSheet9{"TabSheet9", "Настройка действий (прибор)"};

  // "Статистика(прибор)"
  ui::Button BitBtn2{"BitBtn2", "Удалить статистику"};
  ui::ListBox TimeListBox{"TimeListBox"};
  ui::Button BitBtn3{"BitBtn3", "Сохранить  статистику"};
  // "Обратный отсчет(прибор)"
  ui::Label GroupBox4{"GroupBox4", "Время для обратного отсчёта перед перезагрузкой"};
  ui::ComboBox ComboBox2{"ComboBox2"};
  // "Настройки (прибор)"
  ui::CheckBox CheckBox3{"CheckBox3", "Установлен звуковой сигнал "};
  ui::CheckBox CheckBox4{"CheckBox4", "Удерживать компьютер включённым "};
  ui::CheckBox CheckBox6{"CheckBox6", "Циклический перегружать ПК"};
  // "Связь (ПИНГ)"
  ui::Edit Edit1{"Edit1"};
  ui::ComboBox ComboBox1{"ComboBox1"};
  ui::ListBox ListBox1{"ListBox1"};
  ui::Button BitBtn1{"BitBtn1"};
  ui::Button BitBtn4{"BitBtn4"};
  // "Видеоадаптеры (программа)"
  ui::TreeView DeviceTreeView{"DeviceTreeView"};
  ui::Label StaticText1{"StaticText1"};
  ui::Label StaticText3{"StaticText3"};
  ui::Button BitBtn5{"BitBtn5", "Сохранить количество карт "};
  ui::Label StaticText4{"StaticText4", "Действия при отключении видеоадаптера"};
  ui::ComboBox ComboBox3{"ComboBox3"};
  // "Настройки (программы)"
  ui::CheckBox CheckBox2{"CheckBox2", "Запускать  (KV)  при запуске   Windows"};
  ui::CheckBox CheckBox1{"CheckBox1", "Прятать  ( KV ) при запуске  Windows"};
  ui::CheckBox CheckBox5{"CheckBox5", "Следить за количеством карт"};
  ui::CheckBox CheckBox7{"CheckBox7", "Посылать сообщение KV о корректном отключении"};

  // Bottom list, never filled; the hidden controls.
  ui::ListBox HistoryList{"HistoryList"};
  ui::ListBox HistoryListBox{"HistoryListBox"};
  ui::Button InfoButton{"InfoButton", "Info"};
  ui::Label GroupBox5{"GroupBox5", "GroupBox5"};
  ui::Switch JvSwitch1{"JvSwitch1", "Реле 1"};
  ui::Switch JvSwitch2{"JvSwitch2", "КР"};
  ui::Switch JvSwitch3{"JvSwitch3", "ЗВУК"};
  ui::Switch JvSwitch4{"JvSwitch4", "ЖЕЛ"};
  ui::Switch JvSwitch5{"JvSwitch5", "СИН"};
  ui::Switch JvSwitch6{"JvSwitch6", "ЗЕЛ"};

  // Notification-area icon with its menu PopupMenu5 (N5, N6).
  ui::TrayIcon JvTrayIcon1{"JvTrayIcon1", "Quillon Desk"};

  // Timers: the link tick and the probe tick.
  std::unique_ptr<platform::Timer> Timer1;
  std::unique_ptr<platform::Timer> TimerPing;

  // The HID controller, created with the window.
  std::unique_ptr<device::HidController> HidCtl;

  // The rig-health page and its watch.
  std::unique_ptr<HealthPage> Health;

  // The other two windows, set by the program entry once they exist.
  device::THID* HID = nullptr;
  watch::TTool* Tool = nullptr;

  // ---- Shared state of the window's module -------------------------------------------------
  device::FrameWriter Frames;  // OutReport and OutReportLength
  device::HidDevice* ActiveDevice = nullptr;
  bool DeviceLinked = false;
  bool SettingsQueryPending = false;
  bool StatisticsQueryPending = false;
  std::array<int32_t, 68> InPayload{};
  bool CardWatchEnabled = false;
  int32_t CurrentCardCount = 0;
  // The display devices the last census found, for the health rules' adapters: one census serves
  // both (each asks the system's device setup afresh, under Wine a dozen milliseconds).
  std::vector<platform::DeviceInfo> CensusDisplayDevices;
  int32_t SavedCardCount = 0;
  std::string SavedCardDate;
  bool CardLossPending = false;
  std::string SettingsPath;

  // Sends one frame to ActiveDevice; callers test DeviceLinked first.
  void WriteFrame(const std::vector<uint8_t>& frameBytes);
  void WriteFrame(const device::FrameWriter::Builder& build);
  // The services' observer, or one that ignores everything.
  ProgramObserver& observer() const;

  // ---- Start-up (app/) ---------------------------------------------------------------------
  void FormCreate();
  // The pages: show one page as the only visible one.
  void ShowPage(ui::TabSheet& page);
  // Navigation buttons.
  void OutlookStatisticsClick();
  void OutlookCountdownClick();
  void OutlookDeviceSettingsClick();
  void OutlookDeviceListClick();
  void OutlookPingClick();
  void OutlookAdaptersClick();
  void OutlookProgramSettingsClick();
  void OutlookUpdateClick();
  // Tray icon and links.
  void ToggleApplication();
  void JvTrayIcon1DblClick();
  void N5Click();
  void FormMinimize();
  void CopyToClipboard(const std::string& text);

  // ---- Exit paths (app/) ---------------------------------------------------------------------
  void N6Click();
  // The end-session query. Answers whether the session may end.
  bool WMShutdown();
  void FormClose();
  // The framework's error box for an error that ended a handler.
  void ShowError(const std::string& text);
  // From now on error boxes wait, in order, until showHeldErrorBoxes(), which posts them to the
  // loop (the start-up steps' boxes, shown once the three windows exist).
  void holdErrorBoxes() { holdingErrorBoxes_ = true; }
  void showHeldErrorBoxes();
  // Whether showHeldErrorBoxes() had boxes to post.
  bool errorBoxesAtStart() const { return errorBoxesAtStart_; }
  // Tells the application to terminate: the loop ends after the current handler.
  void Terminate();
  // The system ends the session (SIGTERM, SIGHUP, SIGINT, logind's PrepareForShutdown): the
  // end-session query's logic, then the program ends in any case, for such an end cannot be
  // refused; the shutdown delay lock is given back last.
  void SessionEnding();
  // The service manager stopped the program while the machine runs: the explicit close.
  void ServiceStopped();
  // The shutdown delay lock follows CheckBox7: held while the box is ticked.
  void FollowShutdownDelayLock();

  // ---- Device link (device/) ---------------------------------------------------------------
  void HidCtlDeviceChange();
  bool HidCtlEnumerate(device::HidDevice& device, int index);
  void DevListBoxClick();
  void ApplyLinkedState();
  void ApplyUnlinkedState();
  // The statistics list: emptied only by "Статистика сбросов", the unlinked state and the
  // clear-statistics command; a link-up keeps it and expects its lines back from the device.
  void EmptyStatisticsList();
  void ExpectStatisticsBack();
  void AddStatisticsLine(const std::string& line);
  void Timer1Timer();
  void ShowRead(device::HidDevice& device, uint8_t reportId, const uint8_t* data, uint16_t size);
  void BitBtn3Click();
  void CheckBox3Click();
  void CheckBox4Click();
  void ComboBox2Change();
  void BitBtn2Click();
  void JvSwitchClick(ui::Switch& sw, uint8_t onCode);

  // ---- Host watch (watch/) ---------------------------------------------------------------------
  void RunCensus();
  void AddClassDevices(int classNode, const std::string& classId);
  // A device-nodes-changed notice reached the main window.
  void WMDeviceChange();
  void BitBtn5Click();
  void CheckBox5Click();
  void ComboBox3Change();
  void TimerPingTimer();
  bool Ping(const std::string& host, int count, double& average);
  void BitBtn1Click();
  void BitBtn4Click();
  // At start-up: no countdown pending, and the button that stores the adapter count offered when
  // the census found another count than the stored one.
  void PrepareAdapterWatch();

  // ---- Settings (settings/) ------------------------------------------------------------------
  // The settings at start-up: the booleans are read first, the reboot choice and the stored
  // adapter count and date after the first census; then the check boxes are set from the
  // booleans, and the application is hidden in the tray or shown.
  void LoadSettingsBooleans();
  void LoadSettingsRest();
  void ApplySettingsCheckBoxes();
  void ApplyHideAtStart();
  void CheckBox1Click();
  void CheckBox2Click();
  void CheckBox7Click();
  // Removes the autostart entries of ProcessInfo::strayAutostartPaths().
  void RemoveStrayAutostartEntries();
  // Writes "CheckboxVal" of `section` to the settings file, flushed before it returns. On failure
  // the error box "Unable to write to <path>" is shown and false is returned: the calling
  // handler ends there.
  bool WriteSetting(const std::string& section, const std::string& value);
  // Several keys in one opening of the file, in order; stops at the first failure as above.
  bool WriteSettings(const std::vector<std::pair<std::string, std::string>>& values);

 private:
  void buildWindow();
  void wireHandlers();

  // The booleans read at start-up, kept until the check boxes are set from them.
  struct StoredBooleans {
    bool hide = false, winLoad = false, communication = false, chCard = false, messageCorrect = false;
  } stored_;
  std::unique_ptr<settings::IniFile> startupReader_;
  bool holdingErrorBoxes_ = false;
  bool errorBoxesAtStart_ = false;
  std::vector<std::string> heldErrorBoxes_;
  platform::Lifetime lifetime_;  // lets posted work see a destroyed window

  // ---- Device link: private state and helpers ----
  static constexpr int kLinkPeriodMs = 500;        // the link tick while linked
  static constexpr int kFirstTickAfterLinkMs = 10;  // brings the first tick after a link forward
  // After a discovery pass: the chooser's button is enabled while two watchdogs or more are
  // listed, and the linked state applied while at least one is, the unlinked state otherwise.
  void ApplyLinkStateForList();

  // Lines of TimeListBox that the last link-up expects the device to send again, with how many
  // records each still stands for.
  std::map<std::string, int> expectedStatistics_;
  bool warnedStatisticsLimit_ = false;

  // (end of device link section)

  // ---- Host watch: private state and helpers ----
  // StaticText1 := "Найдено " and the count of the last census.
  void showCardCount();

  // (end of host watch section)
};

}  // namespace app
