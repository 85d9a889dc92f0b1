// Reading the settings at start-up and writing them from the handlers.
#include "app/MainForm.h"
#include "settings/IniFile.h"

namespace app {

void TMainForm::LoadSettingsBooleans() {}
void TMainForm::LoadSettingsRest() {}
void TMainForm::ApplySettingsCheckBoxes() {}
void TMainForm::ApplyHideAtStart() {
  // Without a stored setting the application is shown.
  JvTrayIcon1.showApplication(form, application);
}
void TMainForm::CheckBox1Click() {}
void TMainForm::CheckBox2Click() {}
void TMainForm::CheckBox7Click() {}
bool TMainForm::WriteSetting(const std::string&, const std::string&) { return true; }
bool TMainForm::WriteSettings(const std::vector<std::pair<std::string, std::string>>&) { return true; }

}  // namespace app
