#include "frontend/ServiceSet.h"

#include <stdexcept>

#include "device/TracingHidBackend.h"
#include "platform/MergedDeviceNotifier.h"
#include "platform/linux/FdEventLoop.h"
#include "platform/linux/IcmpEchoClient.h"
#include "platform/linux/LinuxSessionEnd.h"
#include "platform/linux/LinuxSystem.h"
#include "platform/linux/LogindReboot.h"
#include "platform/linux/PciDeviceClasses.h"
#include "platform/linux/PosixFileSync.h"
#include "platform/linux/UdevDeviceNotifier.h"
#include "platform/linux/UdevHidBackend.h"
#include "platform/linux/XdgAutostart.h"
#include "sim/DemoBus.h"

namespace frontend {

namespace {

// The session's end and the reboot are served by the loop itself: both loops the program runs on
// (its own, and Qt's for the window) watch descriptors.
platform::linux_::FdEventLoop& descriptorLoop(platform::EventLoop& loop) {
  auto* fdLoop = dynamic_cast<platform::linux_::FdEventLoop*>(&loop);
  if (!fdLoop) throw std::invalid_argument("the Linux services need a loop that watches file descriptors");
  return *fdLoop;
}

}  // namespace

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
    i.tracing = std::make_unique<device::TracingHidBackend>(*i.hid);
    i.hid = i.tracing.get();
  }
}

ServiceSet::~ServiceSet() = default;

platform::SessionEnd& ServiceSet::linuxSessionEnd(platform::EventLoop& loop) {
  if (!impl_->sessionEnd) impl_->sessionEnd = std::make_unique<platform::linux_::LinuxSessionEnd>(descriptorLoop(loop));
  return *impl_->sessionEnd;
}

app::Services ServiceSet::services(platform::EventLoop& loop, platform::Desktop& desktop,
                                   platform::SessionEnd* sessionEnd) {
  Impl& i = *impl_;
  if (!i.reboot) i.reboot = std::make_unique<platform::linux_::LogindReboot>(descriptorLoop(loop));
  if (!i.notifier) {
    // The loop serves the udev monitor itself. The machine's own device changes are noticed also
    // on the simulated bus: the census reads the real adapters, and the adapter watch and the
    // countdown window must hear them change.
    i.udevNotifier = std::make_unique<platform::linux_::UdevDeviceNotifier>(descriptorLoop(loop));
    if (i.demo) {
      i.merged = std::make_unique<platform::MergedDeviceNotifier>(*i.demo, *i.udevNotifier);
      i.notifier = i.merged.get();
    } else {
      i.notifier = i.udevNotifier.get();
    }
  }
  app::Services s{loop,   i.clock,     desktop,   *i.hid,    *i.notifier, i.deviceClasses,
                  i.echo, i.autostart, *i.reboot, i.process, i.instance, i.fileSync};
  s.sessionEnd = sessionEnd ? sessionEnd : &linuxSessionEnd(loop);
  return s;
}

}  // namespace frontend
