// The user's commands to the device.
#include "app/MainForm.h"

namespace app {

void TMainForm::CheckBox3Click() {}
void TMainForm::ComboBox2Change() {}
void TMainForm::BitBtn2Click() {}
void TMainForm::JvSwitchClick(ui::Switch&, uint8_t) {}

}  // namespace app
