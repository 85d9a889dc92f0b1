#pragma once
// The forced reboot on Linux: logind's Reboot over the system bus. Whether the user may reboot is
// logind's and polkit's decision; nothing here asks the user.
#include "platform/SystemServices.h"

namespace platform::linux_ {

class LogindReboot : public Reboot {
 public:
  // True when logind accepted the request; a refusal, a missing logind or no system bus is false,
  // and nothing is reported. The bus is the one $DBUS_SYSTEM_BUS_ADDRESS names, else the system's.
  bool reboot() override;
};

}  // namespace platform::linux_
