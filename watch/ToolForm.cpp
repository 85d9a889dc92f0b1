#include "watch/ToolForm.h"

namespace watch {

TTool::TTool(platform::EventLoop& loop, platform::Reboot& reboot, const ui::ComboBox& rebootChoice)
    : reboot_(reboot), rebootChoice_(rebootChoice) {
  form.onShow = [this] { FormShow(); };
  BitBtn1.onClick = [this] { BitBtn1Click(); };
  Timer1 = loop.createTimer(500, [this] { Timer1Timer(); });
}

// The countdown behaviour is filled in with the adapter watch.
void TTool::FormShow() {}
void TTool::Timer1Timer() {}
void TTool::BitBtn1Click() { form.hide(); }
void TTool::WMDeviceChange() {}
bool TTool::RebootWindows() { return reboot_.reboot(); }

}  // namespace watch
