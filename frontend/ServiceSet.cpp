#include "frontend/ServiceSet.h"

#include "platform/fake/FakeServices.h"
#include "platform/linux/LinuxSystem.h"
#include "platform/linux/IcmpEchoClient.h"
#include "platform/linux/LogindReboot.h"
#include "platform/linux/PciDeviceClasses.h"
#include "platform/linux/UdevDeviceNotifier.h"
#include "platform/linux/UdevHidBackend.h"

namespace frontend {

struct ServiceSet::Impl {
  platform::linux_::LinuxClock clock;
  platform::linux_::UdevHidBackend hid;
  platform::linux_::UdevDeviceNotifier notifier;
  platform::linux_::PciDeviceClasses deviceClasses;
  platform::linux_::IcmpEchoClient echo;
  platform::fake::FakeAutostart autostart;
  platform::linux_::LogindReboot reboot;
  platform::linux_::LinuxProcessInfo process;
  platform::linux_::LockFileInstance instance;
};

ServiceSet::ServiceSet(const app::Options&) : impl_(std::make_unique<Impl>()) {}

ServiceSet::~ServiceSet() = default;

app::Services ServiceSet::services(platform::EventLoop& loop, platform::Desktop& desktop) {
  Impl& i = *impl_;
  return app::Services{loop,        i.clock,     desktop,  i.hid,     i.notifier, i.deviceClasses,
                       i.echo,      i.autostart, i.reboot, i.process, i.instance};
}

}  // namespace frontend
