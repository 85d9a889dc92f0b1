// Discovery and choice of the watchdog device.
#include "app/MainForm.h"

namespace app {

void TMainForm::HidCtlDeviceChange() {}
bool TMainForm::HidCtlEnumerate(device::HidDevice&, int) { return true; }
void TMainForm::DevListBoxClick() {}
void TMainForm::ApplyLinkedState() {}
void TMainForm::ApplyUnlinkedState() {}

}  // namespace app
