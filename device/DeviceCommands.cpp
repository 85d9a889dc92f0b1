// The user's commands to the device. Each reads its control first where it has one, then tests
// the link: while no device is linked nothing is sent and the control keeps its new state.
#include "app/MainForm.h"

namespace app {

void TMainForm::CheckBox3Click() {
  const bool beep = CheckBox3.checked();
  if (!DeviceLinked) return;
  WriteFrame(beep ? device::frame::BeepOn : device::frame::BeepOff);
}

void TMainForm::ComboBox2Change() {
  if (!DeviceLinked) return;
  WriteFrame(device::frame::SetCountdown(static_cast<uint8_t>(ComboBox2.itemIndex())));
}

void TMainForm::BitBtn2Click() {
  // Asked whether or not a device is linked; the loop runs while the question is open.
  const platform::BoxAnswer answer =
      services.desktop.messageBox({"Удалить статистику перезагрузок?", "Korvel", platform::BoxIcon::Question,
                                   platform::BoxButtons::YesNo, platform::BoxAnswer::Yes});
  if (answer != platform::BoxAnswer::Yes) return;
  if (!DeviceLinked) return;
  WriteFrame(device::frame::ClearStatistics);
  // The button stays until the device confirms with StatisticsCleared.
  EmptyStatisticsList();
  SettingsQueryPending = false;
  Timer1->setInterval(kLinkPeriodMs);
}

void TMainForm::JvSwitchClick(ui::Switch& sw, uint8_t onCode) {
  const bool on = sw.on();
  if (!DeviceLinked) return;
  WriteFrame(device::frame::TestOutput(on ? onCode : static_cast<uint8_t>(onCode + 5)));
}

}  // namespace app
