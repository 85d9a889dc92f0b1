// The adapter-loss watch: a drop of the adapter count below the stored one opens the countdown
// window; the user stores the reference count and chooses what a loss leads to.
#include <string>

#include "app/HealthPage.h"
#include "app/MainForm.h"

namespace app {

void TMainForm::showCardCount() { StaticText1.setCaption("Найдено " + std::to_string(CurrentCardCount)); }

void TMainForm::WMDeviceChange() {
  const int32_t previous = CurrentCardCount;
  DeviceTreeView.clear();
  RunCensus();
  // A drop fires, a level does not: a notice that leaves the count as it was does nothing even
  // while the count stays below the stored one.
  if (CardWatchEnabled && SavedCardCount > 0 && CurrentCardCount != previous && CurrentCardCount < SavedCardCount) {
    CardLossPending = true;
    if (Tool) Tool->form.show();
  }
  DeviceTreeView.fullExpand();
  showCardCount();
  if (Health) Health->adaptersChanged();
}

void TMainForm::BitBtn5Click() {
  SavedCardCount = CurrentCardCount;
  // Both keys reach the file together or not at all; a refused write leaves the count changed in
  // memory, as a refused "Video_card" always has, and the date as it was, for the date comes
  // after that write.
  const std::string today = services.clock.shortDate(services.clock.now());
  if (!WriteSettings({{"Video_card", std::to_string(SavedCardCount)}, {"Video_card_Date", today}})) return;
  SavedCardDate = today;
  showCardCount();
  StaticText3.setCaption("Последняя запись " + SavedCardDate + "  карты = " + std::to_string(SavedCardCount));
  BitBtn5.setEnabled(false);
}

void TMainForm::CheckBox5Click() {
  CardWatchEnabled = CheckBox5.checked();
  WriteSetting("CH_Card", CheckBox5.checked() ? "1" : "0");
}

void TMainForm::ComboBox3Change() {
  CardWatchEnabled = CheckBox5.checked();
  WriteSetting("CH_RESTART_ACTION_DEFINITION", std::to_string(ComboBox3.itemIndex()));
}

void TMainForm::PrepareAdapterWatch() {
  CardLossPending = false;
  // Starting with another count than the stored one opens no countdown; the button offers to
  // store the new count instead.
  if (CardWatchEnabled && SavedCardCount != CurrentCardCount) BitBtn5.setEnabled(true);
}

}  // namespace app
