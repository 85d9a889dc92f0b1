// The connectivity probe.
#include "app/MainForm.h"

namespace app {

void TMainForm::TimerPingTimer() {}
bool TMainForm::Ping(const std::string&, int, double& average) {
  average = 0;
  return false;
}
void TMainForm::BitBtn1Click() {}
void TMainForm::BitBtn4Click() {}

}  // namespace app
