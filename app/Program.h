#pragma once
// The program entry: one instance per session, the three windows in order, and the
// device-nodes-changed broadcast to every window that listens for it.
#include <memory>

#include "app/MainForm.h"
#include "app/Services.h"

namespace app {

class Program {
 public:
  explicit Program(Services& services);
  ~Program();

  // Refuses a second instance (after the box "Программа уже запущена"; false, and nothing is
  // created), else creates MainForm, HID and Tool in this order, posts the first discovery pass
  // and starts listening for device changes. The caller then runs the loop, unless the loop has
  // been told to quit meanwhile (an end of the session announced while starting).
  bool start();

  TMainForm* MainForm() const { return mainForm_.get(); }
  device::THID* HID() const { return hid_.get(); }
  watch::TTool* Tool() const { return tool_.get(); }

  // One device-nodes-changed notice, delivered on the UI thread to the HID controller, the main
  // window and the countdown window.
  void broadcastDeviceNodesChanged();

 private:
  Services& services_;
  std::unique_ptr<TMainForm> mainForm_;
  std::unique_ptr<device::THID> hid_;
  std::unique_ptr<watch::TTool> tool_;
};

}  // namespace app
