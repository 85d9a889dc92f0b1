#pragma once
// The platform services the core uses, gathered for the windows that need them.
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/DeviceClasses.h"
#include "platform/Echo.h"
#include "platform/EventLoop.h"
#include "platform/HidBackend.h"
#include "platform/SingleInstance.h"
#include "platform/SystemServices.h"

namespace app {

struct Services {
  platform::EventLoop& loop;
  platform::Clock& clock;
  platform::Desktop& desktop;
  platform::HidBackend& hid;
  platform::DeviceNotifier& deviceNotifier;
  platform::DeviceClasses& deviceClasses;
  platform::EchoClient& echo;
  platform::Autostart& autostart;
  platform::Reboot& reboot;
  platform::ProcessInfo& process;
  platform::SingleInstance& singleInstance;
};

}  // namespace app
