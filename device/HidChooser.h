#pragma once
// The device chooser window THID: the list of watchdog devices found by the last discovery pass.
#include <string>
#include <vector>

#include "device/HidController.h"
#include "ui/Control.h"
#include "ui/Form.h"
#include "ui/ListBox.h"

namespace device {

class THID {
 public:
  THID();

  ui::Form form{"HID", "HID"};
  ui::Label StaticText1{"StaticText1", "Обнаружено больше одного прибора на компьютере"};
  // One entry per watchdog device; `devices[i]` is the held device object that entry i carries,
  // or null for a device that another program holds: listed as held, never chosen, never written
  // to. `heldElsewhere` says who holds those, in list order.
  ui::ListBox DevListBox{"DevListBox"};
  std::vector<HidDevice*> devices;
  std::vector<platform::HidHolder> heldElsewhere;
  ui::Button Button1{"Button1", "OK"};

  // The chooser list's click handler (the selection step), set by the main window.
  std::function<void()> onDevListBoxClick;
  void Button1Click() { form.hide(); }
};

// The entry of a watchdog that another program holds.
std::string HeldElsewhereEntry(const std::string& product);
// The main window's status while no watchdog is linked and one is held by another program,
// naming that program's pid and user where the system tells them.
std::string HeldElsewhereStatus(const platform::HidHolder& holder);

}  // namespace device
