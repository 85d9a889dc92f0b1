// The adapter-loss watch.
#include "app/MainForm.h"

namespace app {

void TMainForm::WMDeviceChange() {}
void TMainForm::BitBtn5Click() {}
void TMainForm::CheckBox5Click() { CardWatchEnabled = CheckBox5.checked(); }
void TMainForm::ComboBox3Change() {}
void TMainForm::PrepareAdapterWatch() { CardLossPending = false; }

}  // namespace app
