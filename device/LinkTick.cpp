// The link tick: the countdown window the adapter watch asked for, the pending queries, and the
// Heartbeat that keeps the watchdog device from resetting the computer.
#include "app/MainForm.h"

namespace app {

void TMainForm::Timer1Timer() {
  // The tick runs whether or not a device is linked, so it is what proves the program alive.
  if (services.liveness) services.liveness->alive();
  // 1. Independent of the link.
  if (CardLossPending) {
    if (Tool) Tool->form.show();
    CardLossPending = false;
  }
  // 2.
  if (SettingsQueryPending && DeviceLinked) {
    WriteFrame(device::frame::ReadSettings);
    SettingsQueryPending = false;
    Timer1->setInterval(kLinkPeriodMs);
  }
  // 3.
  if (StatisticsQueryPending && DeviceLinked) {
    WriteFrame(device::frame::ReadStatistics);
    StatisticsQueryPending = false;
    Timer1->setInterval(kLinkPeriodMs);
  }
  // 4. The clock is read once, after the capabilities, so the fields never straddle a minute.
  if (DeviceLinked)
    WriteFrame([this] { return device::frame::Heartbeat(CheckBox4.checked(), services.clock.now()); });
}

}  // namespace app
