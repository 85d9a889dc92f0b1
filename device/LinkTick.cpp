// The link tick: queries and the Heartbeat.
#include "app/MainForm.h"

namespace app {

void TMainForm::Timer1Timer() {}

}  // namespace app
