// The forced power-off asks for EWX_POWEROFF through the same seam as the reboot; only the seam
// is called here, never ExitWindowsEx.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/windows/ShutdownReboot.h"

namespace {

TEST(PowerOff, ForcesThePowerOffThroughTheSeamAndPassesTheAnswerOn) {
  unsigned flags = 0;
  bool answer = true;
  platform::windows::ShutdownPowerOff powerOff([&](unsigned f, unsigned long) {
    flags = f;
    return answer;
  });
  EXPECT_TRUE(powerOff.powerOff());
  EXPECT_EQ(flags, static_cast<unsigned>(EWX_POWEROFF | EWX_FORCE));
  answer = false;
  EXPECT_FALSE(powerOff.powerOff());
}

}  // namespace
