#include "frontend/ServiceSet.h"

#include "device/TracingHidBackend.h"
#include "platform/MergedDeviceNotifier.h"
#include "platform/linux/IcmpEchoClient.h"
#include "platform/linux/LinuxSessionEnd.h"
#include "platform/linux/LinuxSystem.h"
#include "platform/linux/LogindReboot.h"
#include "platform/linux/PciDeviceClasses.h"
#include "platform/linux/PosixFileSync.h"
#include "platform/linux/QueuedOutput.h"
#include "platform/linux/UdevDeviceNotifier.h"
#include "platform/linux/UdevHidBackend.h"
#include "platform/linux/XdgAutostart.h"
#include "sim/DemoBus.h"

namespace frontend {

struct ServiceSet::Impl {
  platform::linux_::LinuxClock clock;
  platform::linux_::PciDeviceClasses deviceClasses;
  platform::linux_::IcmpEchoClient echo;
  platform::linux_::XdgAutostart autostart;
  std::unique_ptr<platform::linux_::LogindReboot> reboot;  // answers on the loop, made with it
  platform::linux_::LinuxProcessInfo process;
  platform::linux_::LockFileInstance instance;
  platform::linux_::PosixFileSync fileSync;

  // The HID bus: hidraw with its udev monitor, or the simulated one. The tracing decorator is
  // declared last so that it goes first.
  std::unique_ptr<platform::linux_::UdevHidBackend> udevHid;
  std::unique_ptr<platform::linux_::UdevDeviceNotifier> udevNotifier;
  std::unique_ptr<sim::DemoBus> demo;
  std::unique_ptr<platform::MergedDeviceNotifier> merged;  // the simulated bus's and udev's
  std::unique_ptr<device::TracingHidBackend> tracing;
  platform::HidBackend* hid = nullptr;
  platform::DeviceNotifier* notifier = nullptr;

  std::unique_ptr<platform::linux_::LinuxSessionEnd> sessionEnd;
};

ServiceSet::ServiceSet(const app::Options& options) : impl_(std::make_unique<Impl>()) {
  Impl& i = *impl_;
  if (options.simulate) {
    i.demo = std::make_unique<sim::DemoBus>(sim::MsClock{}, options.simulatedResets);
    i.hid = i.demo.get();
  } else {
    i.udevHid = std::make_unique<platform::linux_::UdevHidBackend>();
    i.hid = i.udevHid.get();
  }
  if (options.trace) {
    // Through the log's queue on standard error: a reader that stops reading never holds up the
    // reader thread or the loop that writes the Heartbeat.
    i.tracing = std::make_unique<device::TracingHidBackend>(
        *i.hid, [](const std::string& line) { platform::linux_::standardError().write(line); });
    i.hid = i.tracing.get();
  }
}

ServiceSet::~ServiceSet() = default;

platform::linux_::LinuxSessionEnd& ServiceSet::linuxSessionEnd(platform::linux_::FdEventLoop& loop) {
  if (!impl_->sessionEnd) impl_->sessionEnd = std::make_unique<platform::linux_::LinuxSessionEnd>(loop);
  return *impl_->sessionEnd;
}

app::Services ServiceSet::services(platform::linux_::FdEventLoop& loop, platform::Desktop& desktop,
                                   platform::SessionEnd* sessionEnd) {
  Impl& i = *impl_;
  if (!i.reboot) i.reboot = std::make_unique<platform::linux_::LogindReboot>(loop);
  if (!i.notifier) {
    // The loop serves the udev monitor itself. The machine's own device changes are noticed also
    // on the simulated bus: the census reads the real adapters, and the adapter watch and the
    // countdown window must hear them change.
    i.udevNotifier = std::make_unique<platform::linux_::UdevDeviceNotifier>(loop);
    if (i.demo) {
      i.merged = std::make_unique<platform::MergedDeviceNotifier>(*i.demo, *i.udevNotifier);
      i.notifier = i.merged.get();
    } else {
      i.notifier = i.udevNotifier.get();
    }
  }
  return {.loop = loop,
          .clock = i.clock,
          .desktop = desktop,
          .hid = *i.hid,
          .deviceNotifier = *i.notifier,
          .deviceClasses = i.deviceClasses,
          .echo = i.echo,
          .autostart = i.autostart,
          .reboot = *i.reboot,
          .process = i.process,
          .singleInstance = i.instance,
          .fileSync = i.fileSync,
          .sessionEnd = sessionEnd ? sessionEnd : &linuxSessionEnd(loop)};
}

}  // namespace frontend
