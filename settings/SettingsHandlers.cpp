// Reading the settings at start-up and writing them from the handlers. There is no settings model
// in memory: the controls and a few shared variables hold the settings, the file is read once
// while the main window is created, and each change is written at once by its control's handler.

#include "app/MainForm.h"
#include "platform/Files.h"
#include "settings/IniFile.h"

namespace app {

namespace {
// Every setting is a section of its own with this one key.
constexpr const char* kValueKey = "CheckboxVal";
constexpr const char* kNoDate = "отсутствует";
constexpr size_t kAutostartNameLength = 255;

std::string boolText(bool value) { return value ? "1" : "0"; }

// The first `count` characters of a UTF-8 text (a byte of a broken sequence counts as one).
std::string firstCharacters(const std::string& text, size_t count) {
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    if (!continuation && characters++ == count) return text.substr(0, i);
  }
  return text;
}

// KV.ini in the settings folder, which is asked again (and created again when missing) each
// time. With the folder unknown the bare name is kept: it reads as no file and refuses writes.
std::string buildSettingsPath(platform::ProcessInfo& process) {
  const std::string dir = process.settingsDir();
  if (dir.empty()) return "KV.ini";
  return platform::utf8FromPath(platform::pathFromUtf8(dir) / "KV.ini");
}
}  // namespace

void TMainForm::LoadSettingsBooleans() {
  SettingsPath = buildSettingsPath(services.process);
  startupReader_ = std::make_unique<settings::IniFile>(SettingsPath);
  const settings::IniFile& ini = *startupReader_;
  stored_.hide = ini.readBool("KV_hide", kValueKey, false);
  stored_.winLoad = ini.readBool("KV_Win_load", kValueKey, false);
  stored_.communication = ini.readBool("KV_COMMUNICATION", kValueKey, false);
  stored_.chCard = ini.readBool("CH_Card", kValueKey, false);
  stored_.messageCorrect = ini.readBool("Message_KV_Correct", kValueKey, false);
}

void TMainForm::LoadSettingsRest() {
  if (!startupReader_) startupReader_ = std::make_unique<settings::IniFile>(SettingsPath);
  const settings::IniFile& ini = *startupReader_;
  // By code: the change handler does not run, and an index outside the list selects nothing.
  ComboBox3.setItemIndex(ini.readInteger("CH_RESTART_ACTION_DEFINITION", kValueKey, 0));
  SavedCardCount = ini.readInteger("Video_card", kValueKey, 0);
  SavedCardDate = ini.readString("Video_card_Date", kValueKey, kNoDate);
  if (SavedCardDate != kNoDate)
    StaticText3.setCaption("Последняя запись " + SavedCardDate + "  карты = " + std::to_string(SavedCardCount));
  else
    StaticText3.setCaption(std::string("Последняя запись ") + kNoDate);
}

void TMainForm::ApplySettingsCheckBoxes() {
  // Every box starts unchecked, so each one stored as true runs its click handler here and
  // stores itself again; "KV_Win_load" so registers the current executable path anew.
  CheckBox1.setChecked(stored_.hide);
  CheckBox2.setChecked(stored_.winLoad);
  CheckBox4.setChecked(stored_.communication);
  CheckBox5.setChecked(stored_.chCard);
  CardWatchEnabled = stored_.chCard;
  CheckBox7.setChecked(stored_.messageCorrect);
}

void TMainForm::ApplyHideAtStart() {
  if (stored_.hide) {
    JvTrayIcon1.hideApplication(form, application);
    form.setVisible(false);
  } else {
    JvTrayIcon1.showApplication(form, application);
    form.setVisible(true);
  }
}

void TMainForm::CheckBox1Click() { WriteSetting("KV_hide", boolText(CheckBox1.checked())); }

void TMainForm::CheckBox2Click() {
  const std::string exe = services.process.executablePath();
  services.autostart.setAutostart(firstCharacters(exe, kAutostartNameLength), CheckBox2.checked(), exe);
  WriteSetting("KV_Win_load", boolText(CheckBox2.checked()));
}

void TMainForm::CheckBox4Click() { WriteSetting("KV_COMMUNICATION", boolText(CheckBox4.checked())); }

void TMainForm::CheckBox7Click() {
  CardWatchEnabled = CheckBox5.checked();
  WriteSetting("Message_KV_Correct", boolText(CheckBox7.checked()));
}

bool TMainForm::WriteSetting(const std::string& section, const std::string& value) {
  return WriteSettings({{section, value}});
}

bool TMainForm::WriteSettings(const std::vector<std::pair<std::string, std::string>>& values) {
  SettingsPath = buildSettingsPath(services.process);
  // One opening of the file for all the keys; they reach the disk together or not at all.
  settings::IniFile file(SettingsPath);
  for (const auto& [section, value] : values) file.writeString(section, kValueKey, value);
  if (file.save()) return true;
  services.desktop.showError("Unable to write to " + SettingsPath);
  return false;
}

}  // namespace app
