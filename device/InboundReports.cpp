// The device's replies and the statistics list.
#include "app/MainForm.h"

namespace app {

void TMainForm::ShowRead(device::HidDevice&, uint8_t, const uint8_t*, uint16_t) {}
void TMainForm::BitBtn3Click() {}

}  // namespace app
