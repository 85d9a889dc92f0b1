// The video adapter census.
#include "app/MainForm.h"

namespace app {

void TMainForm::RunCensus() { CurrentCardCount = DeviceTreeView.totalCount() - 1; }
void TMainForm::AddClassDevices(int, const std::string&) {}

}  // namespace app
