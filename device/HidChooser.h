#pragma once
// The device chooser window THID: the list of watchdog devices found by the last discovery pass.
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
  // One entry per watchdog device; `devices[i]` is the held device object that entry i carries.
  ui::ListBox DevListBox{"DevListBox"};
  std::vector<HidDevice*> devices;
  ui::Button Button1{"Button1", "OK"};

  // The chooser list's click handler (the selection step), set by the main window.
  std::function<void()> onDevListBoxClick;
  void Button1Click() { form.hide(); }
};

}  // namespace device
