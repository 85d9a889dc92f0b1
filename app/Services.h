#pragma once
// The platform services the core uses, gathered for the windows that need them.
#include <functional>
#include <memory>

#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/DeviceClasses.h"
#include "platform/Echo.h"
#include "platform/EventLoop.h"
#include "platform/FileSync.h"
#include "platform/GpuReadings.h"
#include "platform/HidBackend.h"
#include "platform/Liveness.h"
#include "platform/SessionEnd.h"
#include "platform/SingleInstance.h"
#include "platform/SystemServices.h"

namespace device {
class HidController;
}

namespace app {

class ProgramObserver;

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
  // Makes the settings file last a hard reset.
  platform::FileSync& fileSync;
  // The end of the session as the system announces it; null where nobody announces it.
  platform::SessionEnd* sessionEnd = nullptr;
  // Told at every link tick; null where nobody watches the program.
  platform::Liveness* liveness = nullptr;
  // Makes the main window's HID controller; empty means device::HidController::create. Tests put
  // a controller double here.
  std::function<std::unique_ptr<device::HidController>(platform::HidBackend&, platform::EventLoop&)>
      makeHidController{};
  // The adapters' load and temperature and the power-off the overheating rule asks for; with
  // either null the main window runs no rig-health watch (the program without a window runs its
  // own).
  std::shared_ptr<platform::GpuReadings> gpuReadings{};
  platform::PowerOff* powerOff = nullptr;
  // Takes the census for each reading, off the loop; empty: the census at start-up, on the loop.
  std::function<std::vector<platform::GpuAdapter>()> gpuAdapters{};
  // Runs a reading of them; empty: a thread of its own. Tests read on the spot.
  std::function<void(std::function<void()>)> gpuOffLoop{};
  // Told of frames, reports, reboot requests and echoes; null when nobody listens.
  ProgramObserver* observer = nullptr;
};

}  // namespace app
