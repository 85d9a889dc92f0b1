// The user's commands, the device's own reports and the ways out, seen from the simulated
// watchdog: what it was told, and what it does then.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "SimLink.h"

namespace linksim {
namespace {

using platform::BoxAnswer;

// Binary mode keeps the \r\n line ends that the settings check looks for. A file that cannot be
// opened reads as an empty string, so a before-and-after comparison works without one.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One simulated watchdog, linked, its first tick and replies gone by.
template <class Base>
class Linked : public Base {
 protected:
  void SetUp() override {
    path = s.bus.plugWatchdog(dog);
    s.startLinked(path);
  }
  SimLink s;
  // Declared after s, because its initializer already calls into s.
  std::shared_ptr<sim::SimWatchdog> dog = s.makeWatchdog();
  std::string path;
};
using DevicePages = Linked<::testing::Test>;

TEST_F(DevicePages, TheBeepBoxTheCountdownListAndTheKeepOnBoxChangeTheDevice) {
  ASSERT_TRUE(s.form().CheckBox3.checked());
  s.form().CheckBox3.userClick();
  EXPECT_FALSE(dog->beep());
  s.form().CheckBox3.userClick();
  EXPECT_TRUE(dog->beep());

  s.form().ComboBox2.userSelect(0);
  EXPECT_EQ(dog->countdownIndex(), 0);
  s.form().ComboBox2.userSelect(9);
  EXPECT_EQ(dog->countdownIndex(), 9);
  // No virtual time has passed since the link was set up, so no Heartbeat stands between the four
  // command frames.
  EXPECT_EQ(s.newFrames(path), (Frames{"BeepOff", "BeepOn", "SetCountdown 0", "SetCountdown 9"}));

  // Asked again, the device reports what it was set to.
  s.form().ComboBox2.setItemIndex(-1);
  // The list was just set to no selection, so the 9 expected below has to be put back by what
  // follows this click.
  s.form().JvOutlookBar1.userClickButton(s.form().OutlookCountdown);
  s.rig.loop.advance(500);
  ASSERT_TRUE(s.settle(path));
  EXPECT_EQ(s.form().ComboBox2.itemIndex(), 9);

  EXPECT_FALSE(dog->keepOn());
  s.form().CheckBox4.userClick();
  EXPECT_FALSE(dog->keepOn()) << "the marker rides on the next Heartbeat";
  s.rig.loop.advance(500);
  EXPECT_TRUE(dog->keepOn());
}

TEST_F(DevicePages, TheSixTestSwitchesSendTheirCodesToTheDevice) {
  // Their group is hidden, but the handlers are there.
  for (ui::Switch* sw : {&s.form().JvSwitch1, &s.form().JvSwitch2, &s.form().JvSwitch3, &s.form().JvSwitch4,
                         &s.form().JvSwitch5, &s.form().JvSwitch6}) {
    // Two clicks per switch give one pair of codes: JvSwitch1 sends 80 and 85, JvSwitch2 90 and
    // 95. The pairs do not rise with the switch number, as JvSwitch3 sends 130 and 135 and
    // JvSwitch4 100 and 105.
    sw->userClick();
    sw->userClick();
  }
  EXPECT_EQ(dog->testOutputs(), (std::vector<uint8_t>{80, 85, 90, 95, 130, 135, 100, 105, 120, 125, 110, 115}));
}

TEST_F(DevicePages, ClearingTheStatisticsAsksFirstAndTheDevicesAnswerHidesTheButton) {
  ASSERT_TRUE(s.form().BitBtn2.visible());
  // This click comes before the test installs its message box handler, and must leave both the
  // device's records and the written frames untouched.
  s.form().BitBtn2.userClick();
  EXPECT_EQ(dog->resets(), kResets);
  EXPECT_TRUE(s.newFrames(path).empty());

  // The heartbeat goes on while the question is open.
  s.rig.desktop.onMessageBox = [&](const platform::MessageBoxRequest& box) {
    EXPECT_EQ(box.text, "Удалить статистику перезагрузок?");
    // Virtual time moves inside the handler, while the click is still waiting for its answer.
    // Reading the Heartbeat here also consumes it, which leaves ClearStatistics as the only new
    // frame after the click.
    s.rig.loop.advance(500);
    EXPECT_EQ(s.newFrames(path), Frames{"Heartbeat"});
    return BoxAnswer::Yes;
  };
  s.form().BitBtn2.userClick();
  EXPECT_EQ(s.newFrames(path), Frames{"ClearStatistics"});
  EXPECT_TRUE(dog->resets().empty());
  EXPECT_TRUE(s.form().TimeListBox.items().empty());
  // The device's record is empty as soon as the click returns, but the button hides only when the
  // device's answer has been handled, so the loop has to be pumped for it.
  ASSERT_TRUE(s.pumpUntil([&] { return !s.form().BitBtn2.visible(); }));

  s.form().JvOutlookBar1.userClickButton(s.form().OutlookStatistics);
  s.rig.loop.advance(500);
  ASSERT_TRUE(s.settle(path));
  EXPECT_EQ(s.newFrames(path), (Frames{"ReadStatistics", "Heartbeat"}));
  EXPECT_TRUE(s.form().TimeListBox.items().empty());
  EXPECT_FALSE(s.form().BitBtn2.visible());
}

class KeepOnReleased : public Linked<::testing::TestWithParam<bool>> {};

TEST_P(KeepOnReleased, ClearsTheBoxAndItsSettingOrDoesNothingElseWhenAlreadyClear) {
  const bool wasChecked = GetParam();
  if (wasChecked) s.form().CheckBox4.userClick();
  // The marker reaches the device with the next Heartbeat, so half a second must pass before the
  // device can show the box's state.
  s.rig.loop.advance(500);
  EXPECT_EQ(dog->keepOn(), wasChecked);
  const std::string ini = (std::filesystem::path(s.rig.process.dir) / "KV.ini").string();
  const std::string before = ReadFile(ini);
  // Drops the frames written so far, so that the empty list expected after the release speaks for
  // the release alone.
  s.newFrames(path);

  dog->releaseKeepOn();
  ASSERT_TRUE(s.settle(path));
  EXPECT_FALSE(s.form().CheckBox4.checked());
  EXPECT_TRUE(s.newFrames(path).empty());
  if (wasChecked)
    EXPECT_NE(ReadFile(ini).find("[KV_COMMUNICATION]\r\nCheckboxVal=0"), std::string::npos) << ReadFile(ini);
  else
    EXPECT_EQ(ReadFile(ini), before);
  s.rig.loop.advance(500);
  // Byte 3 of the written report is where the Heartbeat carries the marker; 0 there shows that the
  // program does not switch the mode back on after the device released it.
  EXPECT_EQ(s.lastWritten(path).at(3), 0);
  EXPECT_FALSE(dog->keepOn());
}

INSTANTIATE_TEST_SUITE_P(BoxChecked, KeepOnReleased, ::testing::Bool());

class CloseRequest : public Linked<::testing::TestWithParam<bool>> {};

TEST_P(CloseRequest, TracesThenEndsTheProgramWithOneShutdownNoticeWhenTicked) {
  const bool ticked = GetParam();
  s.form().CheckBox7.setChecked(ticked);

  dog->requestClose();
  ASSERT_TRUE(s.pumpUntil([&] { return s.rig.loop.quitting(); }));
  // Only the first 19 characters of the trace are compared, which ends the match in the middle of
  // the fifth byte.
  EXPECT_EQ(s.form().HistoryListBox.text().substr(0, 19), "R 00  00 5F 50 5F 0");
  EXPECT_EQ(s.newFrames(path), ticked ? Frames{"ShutdownNotice"} : Frames{});
  EXPECT_EQ(dog->shutdownNotices(), ticked ? 1 : 0);
  // The notice is what stops the device's countdown: with the box clear nothing is sent, and the
  // countdown runs on after the program has quit.
  EXPECT_EQ(dog->countdownRunning(), !ticked);
  // Destroying the windows is a separate step from quitting the loop, and it must not send a
  // second notice.
  s.rig.endProgram();
  EXPECT_TRUE(s.newFrames(path).empty());
}

INSTANTIATE_TEST_SUITE_P(NoticeBoxTicked, CloseRequest, ::testing::Bool());

// A close from outside reaches the main window and the program's hidden windows together, and may
// follow the end of the session: the device hears one ShutdownNotice, from whichever came first.
class ClosedAgain : public Linked<::testing::TestWithParam<bool>> {};

TEST_P(ClosedAgain, WhileTheProgramEndsSendsNothingMore) {
  const bool sessionEndFirst = GetParam();
  s.form().CheckBox7.setChecked(true);
  if (sessionEndFirst) {
    EXPECT_TRUE(s.form().WMShutdown());
  }
  // Two closes in a row stand for the windows being closed together. With the session end first,
  // the one notice is already out and both closes add nothing; otherwise the first close sends it
  // and the second is silent.
  s.form().form.close();
  s.form().form.close();
  EXPECT_TRUE(s.rig.loop.quitting());
  EXPECT_EQ(s.newFrames(path), Frames{"ShutdownNotice"});
  EXPECT_EQ(dog->shutdownNotices(), 1);
}

INSTANTIATE_TEST_SUITE_P(SessionEndFirst, ClosedAgain, ::testing::Bool());

class TrayClose : public Linked<::testing::TestWithParam<bool>> {};

TEST_P(TrayClose, LinkedSendsOneDisableWatchdogThatStopsTheCountdownUnlessTheDeviceLeftMeanwhile) {
  const bool leaves = GetParam();
  s.form().CheckBox7.setChecked(true);  // no ShutdownNotice on this way out all the same
  ASSERT_TRUE(dog->countdownRunning());

  s.rig.desktop.onMessageBox = [&](const platform::MessageBoxRequest& box) {
    EXPECT_EQ(box.text, "Закрыть программу и отключить автоперезагрущик?.");
    if (leaves) {
      s.bus.unplug(path);
      // The pass lets the program notice the loss before the question is answered, so the Yes
      // below arrives with no device linked.
      s.runPass();
    }
    return BoxAnswer::Yes;
  };
  s.form().JvTrayIcon1.userMenuClick("N6");
  EXPECT_TRUE(s.rig.loop.quitting());
  // The windows are destroyed before the frames are read, so anything sent on the way down would
  // be counted too.
  s.rig.endProgram();
  EXPECT_EQ(s.newFrames(path), leaves ? Frames{} : Frames{"DisableWatchdog"});
  EXPECT_EQ(dog->shutdownNotices(), 0);
  // A device that left was never told to stop, so the countdown checks below apply only to the one
  // that stayed.
  if (leaves) return;
  EXPECT_FALSE(dog->countdownRunning());
  // Long past the device's countdown of five minutes, it has recorded no reset.
  s.rig.loop.advance(10 * 60'000);
  s.bus.pollWatchdogs();
  EXPECT_EQ(dog->resets(), kResets);
}

INSTANTIATE_TEST_SUITE_P(DeviceLeavesDuringTheQuestion, TrayClose, ::testing::Bool());

}  // namespace
}  // namespace linksim
