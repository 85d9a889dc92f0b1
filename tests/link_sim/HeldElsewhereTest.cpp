// A watchdog that another program holds, with the real HID controller on the simulated bus: not
// linked and never written to, the status names the holder, and the program links it within 2 s
// of the holder letting go, though no device notice comes.
#include <gtest/gtest.h>

#include "SimLink.h"
#include "platform/Diagnostics.h"

namespace linksim {
namespace {

const platform::HidHolder kService{4242, "korvel"};

struct Warnings {
  std::vector<std::string> lines;
  Warnings() {
    platform::setWarningSink([this](const std::string& text) { lines.push_back(text); });
  }
  ~Warnings() { platform::setWarningSink({}); }
};

TEST(HeldElsewhere, NotLinkedNorWrittenWhileHeldThenLinkedWithin2sOfTheHolderLettingGo) {
  Warnings warnings;
  SimLink s;
  const std::string path = s.bus.plugWatchdog(s.makeWatchdog());
  platform::HidOpened other = s.bus.openAs(path, kService);
  ASSERT_EQ(other.status, platform::HidOpened::Status::Opened);
  s.start();

  EXPECT_FALSE(s.form().DeviceLinked);
  EXPECT_EQ(s.form().StaticText2.caption(), "Прибор занят: PID 4242, korvel.");
  EXPECT_EQ(s.form().JvTrayIcon1.imageIndex(), 0);
  EXPECT_EQ(s.rig.chooser().DevListBox.items(), std::vector<std::string>{"HID KORVEL (занят другой программой)"});
  EXPECT_EQ(s.form().ActiveDevice, nullptr);
  // Time goes by and other devices come: still held, nothing written, said once.
  s.rig.loop.advance(3000);
  s.bus.plugMouse();
  s.runPass();
  s.rig.loop.advance(3000);
  EXPECT_FALSE(s.form().DeviceLinked);
  EXPECT_EQ(s.form().StaticText2.caption(), "Прибор занят: PID 4242, korvel.");
  EXPECT_TRUE(s.bus.written(path).empty());
  ASSERT_EQ(warnings.lines.size(), 1u);
  EXPECT_NE(warnings.lines[0].find("is held by another program (pid 4242, user korvel)"), std::string::npos)
      << warnings.lines[0];

  // The holder ends (the service stops): its end is no device change.
  s.rig.loop.advance(77);
  const int64_t letGo = s.rig.loop.nowMs();
  other.handle.reset();
  while (!s.form().DeviceLinked && s.rig.loop.nowMs() - letGo < 2000) s.rig.loop.advance(1);
  ASSERT_TRUE(s.form().DeviceLinked);
  EXPECT_LE(s.rig.loop.nowMs() - letGo, 2000 - 10);
  EXPECT_EQ(s.form().StaticText2.caption(), "Связь с прибором найдена.");
  EXPECT_EQ(s.rig.chooser().DevListBox.items(), std::vector<std::string>{"HID KORVEL"});
  s.rig.loop.advance(10);
  ASSERT_TRUE(s.settle(path));
  const Frames frames = s.newFrames(path);
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(Frames(frames.begin(), frames.begin() + 3), (Frames{"ReadSettings", "ReadStatistics", "Heartbeat"}));
  EXPECT_EQ(s.form().Label4.caption(), "12");
  // Now this program holds it: another one is refused.
  EXPECT_EQ(s.bus.openAs(path, kService).status, platform::HidOpened::Status::HeldElsewhere);
}

// Two watchdogs, the first held elsewhere: the second is linked and active, both are listed, and
// the held one cannot be chosen. It is not looked at again while this program is linked: the next
// device change takes it.
TEST(HeldElsewhere, FreeWatchdogIsLinkedAndTheHeldOneListedButNeverChosen) {
  Warnings warnings;
  SimLink s;
  const std::string first = s.bus.plugWatchdog(s.makeWatchdog());
  const std::string second = s.bus.plugWatchdog(s.makeWatchdog());
  platform::HidOpened other = s.bus.openAs(first, {});
  s.start();
  ASSERT_TRUE(s.form().DeviceLinked);
  device::THID& chooser = s.rig.chooser();
  EXPECT_EQ(chooser.DevListBox.items(), (std::vector<std::string>{"HID KORVEL (занят другой программой)", "HID KORVEL"}));
  EXPECT_EQ(chooser.DevListBox.itemIndex(), 1);
  ASSERT_NE(s.form().ActiveDevice, nullptr);
  EXPECT_EQ(s.form().ActiveDevice, chooser.devices[1]);
  EXPECT_TRUE(s.form().OutlookDeviceList.enabled());
  EXPECT_EQ(s.form().StaticText2.caption(), "Связь с прибором найдена.");

  device::HidDevice* active = s.form().ActiveDevice;
  chooser.DevListBox.userSelect(0);
  EXPECT_EQ(s.form().ActiveDevice, active);
  EXPECT_EQ(chooser.DevListBox.itemIndex(), 1);

  s.rig.loop.advance(1000);
  EXPECT_TRUE(s.bus.written(first).empty());
  EXPECT_FALSE(s.bus.written(second).empty());

  other.handle.reset();
  s.rig.loop.advance(2000);
  EXPECT_EQ(chooser.DevListBox.items()[0], "HID KORVEL (занят другой программой)");
  EXPECT_TRUE(s.bus.written(first).empty());
  // The second device's replies are all handled first: a late settings reply would send BeepOn
  // to whichever device is active then.
  ASSERT_TRUE(s.settle(second));
  s.bus.plugMouse();
  s.runPass();
  EXPECT_EQ(chooser.DevListBox.items(), (std::vector<std::string>{"HID KORVEL", "HID KORVEL"}));
  EXPECT_EQ(chooser.DevListBox.itemIndex(), 0);
  // The frames go out synchronously in the tick; the replies of both devices are not waited for.
  s.rig.loop.advance(10);
  const Frames frames = s.newFrames(first);
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(Frames(frames.begin(), frames.begin() + 3), (Frames{"ReadSettings", "ReadStatistics", "Heartbeat"}));
}

// Windows tells nothing of the program that holds a device.
TEST(HeldElsewhere, StatusSaysOnlyWhatTheSystemTells) {
  struct Case {
    platform::HidHolder holder;
    const char* status;
  };
  for (const Case& c : {Case{{}, "Прибор занят другой программой."}, Case{{981, std::nullopt}, "Прибор занят: PID 981."},
                        Case{{1, "root"}, "Прибор занят: PID 1, root."}}) {
    EXPECT_EQ(device::HeldElsewhereStatus(c.holder), c.status);
  }
}

}  // namespace
}  // namespace linksim
