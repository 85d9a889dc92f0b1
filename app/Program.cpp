#include "app/Program.h"

namespace app {

Program::Program(Services& services) : services_(services) {}

Program::~Program() {
  services_.deviceNotifier.stop();
  // The windows go in reverse order; the controller stops its readers with the main window.
  tool_.reset();
  hid_.reset();
  mainForm_.reset();
}

bool Program::start() {
  if (services_.singleInstance.isAlreadyRunning()) {
    services_.desktop.messageBox({"Программа уже запущена", "Информация", platform::BoxIcon::Information,
                                  platform::BoxButtons::Ok, platform::BoxAnswer::Ok});
    return false;
  }
  mainForm_ = std::make_unique<TMainForm>(services_);
  mainForm_->FormCreate();
  hid_ = std::make_unique<device::THID>();
  hid_->onDevListBoxClick = [this] { mainForm_->DevListBoxClick(); };
  mainForm_->HID = hid_.get();
  tool_ = std::make_unique<watch::TTool>(services_.loop, services_.reboot, mainForm_->ComboBox3);
  tool_->observer = services_.observer;
  mainForm_->Tool = tool_.get();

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
