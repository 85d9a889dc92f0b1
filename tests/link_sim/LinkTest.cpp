// Discovery, the link tick and the device's replies with the real HID controller and simulated
// watchdogs: what the window shows comes from what the device answered.
#include <gtest/gtest.h>

#include "SimLink.h"
#include "platform/Diagnostics.h"

namespace linksim {
namespace {

TEST(LinkOverSimulatedBus, FirstTickAsksAndFeedsThenTheRepliesFillTheDevicePagesOnceAlsoAfterAMouseArrives) {
  SimLink s;
  const auto dog = s.makeWatchdog();
  const std::string path = s.bus.plugWatchdog(dog);
  s.start();
  ASSERT_TRUE(s.form().DeviceLinked);
  EXPECT_EQ(s.bus.openHandles(path), 1);

  s.rig.loop.advance(9);
  EXPECT_TRUE(s.newFrames(path).empty());
  s.rig.loop.advance(1);
  ASSERT_TRUE(s.settle(path));
  // The settings reply ticks the beep box, whose click handler sends BeepOn.
  EXPECT_EQ(s.newFrames(path), (Frames{"ReadSettings", "ReadStatistics", "Heartbeat", "BeepOn"}));
  const std::vector<std::vector<uint8_t>> written = s.bus.written(path);
  ASSERT_EQ(written.size(), 4u);
  // 21 December 2024, 10:30 on the fake clock; the whole 65-byte report goes out.
  std::vector<uint8_t> heartbeat(65, 0);
  const std::vector<uint8_t> frame{19, 47, 0, 0, 24, 12, 21, 10, 30};
  std::copy(frame.begin(), frame.end(), heartbeat.begin() + 1);
  EXPECT_EQ(written[2], heartbeat);
  EXPECT_TRUE(dog->countdownRunning());
  EXPECT_TRUE(dog->beep());

  EXPECT_TRUE(s.form().CheckBox3.checked());
  EXPECT_EQ(s.form().ComboBox2.itemIndex(), 4);
  EXPECT_EQ(s.form().Label4.caption(), "12");
  EXPECT_EQ(s.form().TimeListBox.items(), kResetLines);
  EXPECT_TRUE(s.form().BitBtn2.visible());

  s.rig.loop.advance(499);
  EXPECT_TRUE(s.newFrames(path).empty());
  s.rig.loop.advance(1);
  EXPECT_EQ(s.newFrames(path), Frames{"Heartbeat"});

  // A mouse is a new pass: the device is taken again and asked again, and the list shows what
  // the device holds once, not twice.
  s.bus.plugMouse();
  s.runPass();
  s.rig.loop.advance(10);
  ASSERT_TRUE(s.settle(path));
  EXPECT_EQ(s.newFrames(path), (Frames{"ReadSettings", "ReadStatistics", "Heartbeat"}));
  EXPECT_EQ(s.form().TimeListBox.items(), kResetLines);
  EXPECT_EQ(s.bus.openHandles(path), 1);
}

// Another HID device ahead of the watchdog in the controller's order puts the window into the
// unlinked state before the linked one on every pass; the linked state does not undo it.
class DeviceAhead : public ::testing::TestWithParam<bool> {};

TEST_P(DeviceAhead, DecidesWhetherAPassHidesThePageAndTheDeleteButton) {
  const bool keyboardAhead = GetParam();
  SimLink s;
  const auto dog = s.makeWatchdog();
  std::string path;
  if (keyboardAhead) {
    // The watchdog comes later, though the system lists it first: later arrivals go last.
    s.bus.plugKeyboard();
    s.start();
    EXPECT_FALSE(s.form().DeviceLinked);
    path = s.bus.plugWatchdog(dog, 0);
    s.runPass();
  } else {
    path = s.bus.plugWatchdog(dog);
    s.start();
    s.bus.plugKeyboard();
    s.runPass();
  }
  ASSERT_TRUE(s.form().DeviceLinked);
  s.rig.loop.advance(10);
  ASSERT_TRUE(s.settle(path));
  s.form().JvOutlookBar1.userClickButton(s.form().OutlookStatistics);
  s.rig.loop.advance(500);
  ASSERT_TRUE(s.settle(path));
  ASSERT_TRUE(s.form().TabSheet3.visible());
  ASSERT_EQ(s.form().TimeListBox.items(), kResetLines);
  ASSERT_TRUE(s.form().BitBtn2.visible());

  s.bus.plugMouse();
  s.runPass();
  EXPECT_TRUE(s.form().DeviceLinked);
  EXPECT_EQ(s.form().JvOutlookBar1.activePage(), 0);
  EXPECT_EQ(s.form().TabSheet3.visible(), !keyboardAhead);
  EXPECT_EQ(s.form().BitBtn2.visible(), !keyboardAhead);
  // Only the unlinked state empties the list; the device's records then show once either way.
  EXPECT_EQ(s.form().TimeListBox.items().empty(), keyboardAhead);

  s.rig.loop.advance(10);
  ASSERT_TRUE(s.settle(path));
  EXPECT_EQ(s.newFrames(path).at(0), "ReadSettings");
  EXPECT_EQ(s.form().TimeListBox.items(), kResetLines);
  EXPECT_TRUE(s.form().BitBtn2.visible());
  EXPECT_EQ(s.form().TabSheet3.visible(), !keyboardAhead);
}

INSTANTIATE_TEST_SUITE_P(KeyboardAheadOrBehind, DeviceAhead, ::testing::Bool());

TEST(LinkOverSimulatedBus, TwoWatchdogsAreHeldTheChosenOneIsFedBothAreHeardAndAMouseBringsTheFirstBack) {
  SimLink s;
  const auto first = s.makeWatchdog();
  const auto second = s.makeWatchdog();
  const std::string a = s.bus.plugWatchdog(first);
  const std::string b = s.bus.plugWatchdog(second);
  s.startLinked(a);
  EXPECT_EQ(s.rig.chooser().DevListBox.items(), (std::vector<std::string>{"HID KORVEL", "HID KORVEL"}));
  EXPECT_TRUE(s.form().OutlookDeviceList.enabled());
  EXPECT_EQ(s.bus.openHandles(a), 1);
  EXPECT_EQ(s.bus.openHandles(b), 1);
  EXPECT_TRUE(s.newFrames(b).empty());

  // The choice in the chooser takes effect at once; "OK" only closes it.
  s.rig.desktop.onShowModal = [&](ui::Form&) {
    s.rig.chooser().DevListBox.userSelect(1);
    s.rig.chooser().Button1.userClick();
  };
  s.form().JvOutlookBar1.userClickButton(s.form().OutlookDeviceList);
  s.rig.loop.advance(500);
  EXPECT_TRUE(s.newFrames(a).empty());
  EXPECT_EQ(s.newFrames(b), Frames{"Heartbeat"});
  EXPECT_TRUE(second->countdownRunning());

  // The device that is not active is still heard.
  s.form().CheckBox4.userClick();
  first->releaseKeepOn();
  ASSERT_TRUE(s.pumpUntil([&] { return !s.form().CheckBox4.checked(); }));

  s.bus.plugMouse();
  s.runPass();
  s.rig.loop.advance(10);
  ASSERT_TRUE(s.settle(a));
  EXPECT_EQ(s.newFrames(a), (Frames{"ReadSettings", "ReadStatistics", "Heartbeat"}));
  EXPECT_TRUE(s.newFrames(b).empty());
  EXPECT_EQ(s.bus.openHandles(a), 1);
  EXPECT_EQ(s.bus.openHandles(b), 1);
}

class UnplugTheWatchdog : public ::testing::TestWithParam<bool> {};

TEST_P(UnplugTheWatchdog, GivesTheDeviceBackShowsTheUnlinkedStateAndARepluggedOneLinksAgain) {
  const bool keyboardStays = GetParam();
  SimLink s;
  const std::string keyboard = keyboardStays ? s.bus.plugKeyboard() : std::string();
  const std::string path = s.bus.plugWatchdog(s.makeWatchdog());
  s.startLinked(path);
  ASSERT_EQ(s.form().TimeListBox.count(), 3);

  s.bus.unplug(path);
  s.runPass();
  EXPECT_FALSE(s.form().DeviceLinked);
  EXPECT_EQ(s.form().StaticText2.caption(), "Связь с прибором отсутствует.");
  EXPECT_EQ(s.form().JvTrayIcon1.imageIndex(), 0);
  EXPECT_FALSE(s.form().GroupBox3.visible());
  EXPECT_TRUE(s.form().TimeListBox.items().empty());
  EXPECT_FALSE(s.form().BitBtn2.visible());
  EXPECT_EQ(s.form().JvOutlookBar1.activePage(), 1);
  EXPECT_FALSE(s.form().JvOutlookBar1.pageEnabled(0));
  EXPECT_TRUE(s.rig.chooser().DevListBox.items().empty());
  EXPECT_EQ(s.bus.openHandles(path), 0);
  EXPECT_EQ(s.form().HidCtl->count(), keyboardStays ? 1 : 0);

  s.rig.loop.advance(2000);
  EXPECT_TRUE(s.newFrames(path).empty());
  EXPECT_TRUE(keyboard.empty() || s.bus.written(keyboard).empty());

  const std::string again = s.bus.plugWatchdog(s.makeWatchdog());
  s.runPass();
  s.rig.loop.advance(10);
  ASSERT_TRUE(s.settle(again));
  EXPECT_EQ(s.newFrames(again), (Frames{"ReadSettings", "ReadStatistics", "Heartbeat"}));
  EXPECT_EQ(s.form().TimeListBox.items(), kResetLines);
}

INSTANTIATE_TEST_SUITE_P(OtherHidDevicePresent, UnplugTheWatchdog, ::testing::Bool());

// A watchdog that is linked but can never be written: listed, green, and the user is told once,
// by a warning that names the device, that nothing reaches it.
struct Unreachable {
  const char* name;
  sim::SimInterface iface;
  const char* why;
};

void PrintTo(const Unreachable& c, std::ostream* os) { *os << c.name; }

class UnreachableWatchdog : public ::testing::TestWithParam<Unreachable> {};

TEST_P(UnreachableWatchdog, IsListedButTheUserIsToldOnceThatNothingReachesIt) {
  std::vector<std::string> warnings;
  platform::setWarningSink([&](const std::string& text) { warnings.push_back(text); });
  SimLink s;
  const std::string path = s.bus.plug(GetParam().iface);
  s.start();
  s.rig.loop.advance(1000);
  s.bus.plugMouse();  // a second pass checks the device out again
  s.runPass();
  s.rig.loop.advance(1000);
  platform::setWarningSink({});
  EXPECT_TRUE(s.form().DeviceLinked);
  EXPECT_TRUE(s.bus.written(path).empty());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(path), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("\"HID KORVEL\""), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find(GetParam().why), std::string::npos) << warnings[0];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreachableWatchdog,
    ::testing::Values(Unreachable{"NodeCannotBeOpened", {"HID KORVEL", sim::SimWatchdog::kCaps, false}, "udev rule"},
                      Unreachable{"OutputLengthZero", {"HID KORVEL", platform::HidCaps{65, 0, 0}, true}, "output report"},
                      Unreachable{"DescriptorUnreadable", {"HID KORVEL", std::nullopt, true}, "output report"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace linksim
