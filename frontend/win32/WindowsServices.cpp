#include "frontend/win32/WindowsServices.h"

#include "device/TracingHidBackend.h"
#include "platform/MergedDeviceNotifier.h"
#include "platform/windows/DeviceChangeNotifier.h"
#include "platform/windows/FlushFileSync.h"
#include "platform/windows/HidDllBackend.h"
#include "platform/windows/IcmpEchoClient.h"
#include "platform/windows/LocaleClock.h"
#include "platform/windows/ModuleProcessInfo.h"
#include "platform/windows/MutexInstance.h"
#include "platform/windows/RunKeyAutostart.h"
#include "platform/windows/SetupApiDeviceClasses.h"
#include "platform/windows/ShutdownReboot.h"
#include "platform/windows/SystemGpuReadings.h"
#include "sim/DemoBus.h"

namespace frontend::win32 {
namespace pw = platform::windows;

struct WindowsServices::Impl {
  explicit Impl(pw::MessageLoop& loop) : notifier(loop) {}
  pw::LocaleClock clock;
  pw::SetupApiDeviceClasses deviceClasses;
  pw::IcmpEchoClient echo;
  pw::RunKeyAutostart autostart;
  pw::ShutdownReboot reboot{pw::ShutdownReboot::systemExit()};
  pw::ShutdownPowerOff powerOff{pw::ShutdownReboot::systemExit()};
  pw::ModuleProcessInfo process;
  pw::MutexInstance instance;
  pw::DeviceChangeNotifier notifier;
  pw::FlushFileSync fileSync;

  // The HID bus: hid.dll, or the simulated one. The tracing decorator is declared last so that it
  // goes first.
  std::unique_ptr<pw::HidDllBackend> hidDll;
  std::unique_ptr<sim::DemoBus> demo;
  std::unique_ptr<platform::MergedDeviceNotifier> merged;  // the simulated bus's and the machine's
  std::unique_ptr<device::TracingHidBackend> tracing;
  std::unique_ptr<app::Services> services;
};

WindowsServices::WindowsServices(const app::Options& options, pw::MessageLoop& loop, platform::Desktop& desktop)
    : impl_(std::make_unique<Impl>(loop)) {
  Impl& i = *impl_;
  platform::HidBackend* hid = nullptr;
  platform::DeviceNotifier* notifier = &i.notifier;
  if (options.simulate) {
    i.demo = std::make_unique<sim::DemoBus>(sim::MsClock{}, options.simulatedResets);
    hid = i.demo.get();
    // The simulated bus beside the real machine: the census, the adapter watch and the countdown
    // window still hear the machine's own device changes.
    i.merged = std::make_unique<platform::MergedDeviceNotifier>(*i.demo, i.notifier);
    notifier = i.merged.get();
  } else {
    i.hidDll = std::make_unique<pw::HidDllBackend>();
    hid = i.hidDll.get();
  }
  if (options.trace) {
    i.tracing = std::make_unique<device::TracingHidBackend>(*hid);
    hid = i.tracing.get();
  }
  i.services.reset(new app::Services{.loop = loop,
                                     .clock = i.clock,
                                     .desktop = desktop,
                                     .hid = *hid,
                                     .deviceNotifier = *notifier,
                                     .deviceClasses = i.deviceClasses,
                                     .echo = i.echo,
                                     .autostart = i.autostart,
                                     .reboot = i.reboot,
                                     .process = i.process,
                                     .singleInstance = i.instance,
                                     .fileSync = i.fileSync});
  // Windows' own sources of the adapters' load and temperature; their libraries are loaded at the
  // first reading, on the watch's reading thread, not at start.
  i.services->gpuReadings = pw::systemGpuReadings();
  i.services->powerOff = &i.powerOff;
}

WindowsServices::~WindowsServices() = default;

app::Services& WindowsServices::services() { return *impl_->services; }

}  // namespace frontend::win32
