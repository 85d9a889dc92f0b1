// Discovery and choice of the watchdog device: every watchdog device present is held at once,
// and the main window is put into its linked or unlinked state after each HID device offered.
#include <algorithm>

#include "app/MainForm.h"

namespace app {

void TMainForm::HidCtlDeviceChange() {
  // 1. The chooser exists whenever a pass runs from the loop; without it nothing changes.
  if (!HID) return;
  // 2. Give back every held device, first entry to last. The active one is among them, so no
  // pointer to a freed object is kept.
  ActiveDevice = nullptr;
  for (device::HidDevice* held : HID->devices)
    if (held) HidCtl->checkIn(held);
  // 3.
  HID->devices.clear();
  HID->heldElsewhere.clear();
  HID->DevListBox.clear();
  // 4.
  bool offered = false;
  HidCtl->enumerate([this, &offered](device::HidDevice& device, int index) {
    offered = true;
    return HidCtlEnumerate(device, index);
  });
  // 5. An empty controller still ends in the unlinked state.
  if (!offered) ApplyLinkStateForList();
  // 6. The first watchdog device in the controller's order that this program holds becomes the
  // active one.
  const auto first = std::find_if(HID->devices.begin(), HID->devices.end(), [](device::HidDevice* d) { return d; });
  if (first != HID->devices.end()) {
    HID->DevListBox.setItemIndex(static_cast<int>(first - HID->devices.begin()));
    DevListBoxClick();
  }
}

bool TMainForm::HidCtlEnumerate(device::HidDevice& device, int index) {
  // 1. Only an exact, case-sensitive match is a watchdog device.
  if (HID) {
    const std::string& product = device.productName();
    if (!product.empty() && product == kWatchdogProduct) {
      if (device::HidDevice* held = HidCtl->checkOutByIndex(index)) {
        HID->DevListBox.add(product);
        HID->devices.push_back(held);
        DevListBoxClick();  // selects nothing during a pass: no entry is selected yet
      } else if (const std::optional<platform::HidHolder> holder = device.heldByAnotherProgram()) {
        // Listed, so that the user sees it is there, and never linked while the other program has it.
        HID->DevListBox.add(device::HeldElsewhereEntry(product));
        HID->devices.push_back(nullptr);
        HID->heldElsewhere.push_back(*holder);
      }
    }
  }
  // 2, 3.
  ApplyLinkStateForList();
  // 4.
  return true;
}

void TMainForm::ApplyLinkStateForList() {
  const int entries = HID ? HID->DevListBox.count() : 0;
  OutlookDeviceList.setEnabled(entries >= 2);
  // Linked while the list carries a device that this program holds.
  if (HID && std::any_of(HID->devices.begin(), HID->devices.end(), [](device::HidDevice* d) { return d; }))
    ApplyLinkedState();
  else
    ApplyUnlinkedState();
}

void TMainForm::DevListBoxClick() {
  if (!HID) return;
  const int selected = HID->DevListBox.itemIndex();
  if (selected < 0 || selected >= static_cast<int>(HID->devices.size())) return;
  device::HidDevice* chosen = HID->devices[static_cast<size_t>(selected)];
  if (!chosen) {
    // A device that another program holds cannot be chosen: the active one stays, and so does
    // its entry's selection.
    const auto active = std::find(HID->devices.begin(), HID->devices.end(), ActiveDevice);
    HID->DevListBox.setItemIndex(ActiveDevice && active != HID->devices.end()
                                     ? static_cast<int>(active - HID->devices.begin())
                                     : -1);
    return;
  }
  // The device that was active before stays held; nothing is sent.
  ActiveDevice = chosen;
}

void TMainForm::ApplyLinkedState() {
  DeviceLinked = true;
  SettingsQueryPending = true;
  StatisticsQueryPending = true;
  // The statistics are asked for again and the list keeps its lines. The device may send all its
  // records again or only new ones: the lines shown now are expected back, and a record that
  // matches one of them is not added a second time.
  ExpectStatisticsBack();
  JvTrayIcon1.setImageIndex(1);
  StaticText2.setCaption("Связь с прибором найдена.");
  JvOutlookBar1.setActivePage(0);
  JvOutlookBar1.setPageEnabled(0, true);
  Timer1->setInterval(kFirstTickAfterLinkMs);
  for (ui::Control* c : std::initializer_list<ui::Control*>{&CheckBox3, &CheckBox4, &GroupBox4, &GroupBox3})
    c->setVisible(true);
}

void TMainForm::ApplyUnlinkedState() {
  DeviceLinked = false;
  SettingsQueryPending = false;
  StatisticsQueryPending = false;
  JvTrayIcon1.setImageIndex(0);
  const bool heldElsewhere = HID && !HID->heldElsewhere.empty();
  StaticText2.setCaption(heldElsewhere ? device::HeldElsewhereStatus(HID->heldElsewhere.front())
                                       : "Связь с прибором отсутствует.");
  JvOutlookBar1.setActivePage(1);
  JvOutlookBar1.setPageEnabled(0, false);
  for (ui::Control* c : std::initializer_list<ui::Control*>{&CheckBox3, &CheckBox4, &GroupBox4})
    c->setVisible(false);
  // The status group stays hidden while nothing is linked, but for a watchdog that another
  // program holds: the user is shown why this program does not feed it.
  GroupBox3.setVisible(heldElsewhere);
  for (ui::TabSheet* page : {&TabSheet1, &TabSheet2, &TabSheet3, &TabSheet4, &TabSheet5, &TabSheet6, &TabSheet7,
                             &TabSheet8, &TabSheet9})
    page->setTabVisible(false);
  PageControl1.hideAll();
  BitBtn2.setVisible(false);
  EmptyStatisticsList();
}

}  // namespace app
