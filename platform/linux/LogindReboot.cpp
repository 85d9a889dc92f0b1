#include "platform/linux/LogindReboot.h"

#include <systemd/sd-bus.h>

namespace platform::linux_ {

bool LogindReboot::reboot() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return false;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  // Not interactive: the countdown window is the only warning; no authentication prompt may hold
  // the reboot back.
  const int r = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                                   "org.freedesktop.login1.Manager", "Reboot", &error, nullptr, "b", 0);
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  return r >= 0;
}

}  // namespace platform::linux_
