#include "app/Program.h"

namespace app {

Program::Program(Services& services) : services_(services) {}

Program::~Program() {
  services_.deviceNotifier.stop();
  // The windows go in reverse order; the controller stops its readers with the main window.
  tool_.reset();
  hid_.reset();
  mainForm_.reset();
  if (services_.sessionEnd) services_.sessionEnd->stop();
}

bool Program::start() {
  // Until the main window listens, an announced end of the session only ends the program: the
  // loop keeps the request and ends as soon as it runs (or at once, in a box that is open).
  if (services_.sessionEnd) services_.sessionEnd->start([this](const platform::EndNotice&) { services_.loop.quit(); });
  if (services_.singleInstance.isAlreadyRunning()) {
    services_.desktop.messageBox({"Программа уже запущена", "Информация", platform::BoxIcon::Information,
                                  platform::BoxButtons::Ok, platform::BoxAnswer::Ok});
    return false;
  }
  mainForm_ = std::make_unique<TMainForm>(services_);
  // An error box of a start-up step runs a nested loop and may stay open for good on a machine
  // nobody watches: it waits until the three windows exist, so that the device is linked and fed
  // while it is open.
  mainForm_->holdErrorBoxes();
  mainForm_->FormCreate();
  hid_ = std::make_unique<device::THID>();
  hid_->onDevListBoxClick = [this] { mainForm_->DevListBoxClick(); };
  mainForm_->HID = hid_.get();
  tool_ = std::make_unique<watch::TTool>(services_.loop, services_.reboot, mainForm_->ComboBox3);
  tool_->observer = services_.observer;
  mainForm_->Tool = tool_.get();

  // The controller's first notice goes to the loop only now, ahead of the held boxes: whatever a
  // start-up step did, the first discovery pass runs after all three windows exist.
  mainForm_->HidCtl->postFirstNotice();
  mainForm_->showHeldErrorBoxes();

  services_.deviceNotifier.start([this] { services_.loop.post([this] { broadcastDeviceNodesChanged(); }); });
  return true;
}

void Program::broadcastDeviceNodesChanged() {
  if (!mainForm_) return;
  mainForm_->HidCtl->deviceNodesChanged();
  mainForm_->WMDeviceChange();
  if (tool_) tool_->WMDeviceChange();
}

}  // namespace app
