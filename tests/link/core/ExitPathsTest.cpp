// The ways out: the tray command, the device's close request, the end-session query and the end
// of the session as the system announces it, with the frames each sends.
#include <gtest/gtest.h>

#include "LinkRig.h"

namespace linktest {
namespace {

using Frames = std::vector<std::string>;
using platform::BoxAnswer;

auto Answer(BoxAnswer a) {
  return [a](const platform::MessageBoxRequest&) { return a; };
}

TEST(TrayClose, UnlinkedAsksOnlyWhetherToCloseAndNoKeepsTheProgramRunning) {
  LinkRig rig;
  rig.startAndRun();
  rig.form().JvTrayIcon1.userMenuClick("N6");
  ASSERT_EQ(rig.desktop.boxes.size(), 1u);
  EXPECT_EQ(rig.desktop.boxes[0].text, "Закрыть программу?");
  EXPECT_EQ(rig.desktop.boxes[0].buttons, platform::BoxButtons::YesNo);
  EXPECT_FALSE(rig.loop.quitting());
  rig.desktop.onMessageBox = Answer(BoxAnswer::Yes);
  rig.form().JvTrayIcon1.userMenuClick("N6");
  EXPECT_TRUE(rig.loop.quitting());
  EXPECT_TRUE(rig.writes.empty());
}

TEST(TrayClose, LinkedYesSendsExactlyOneDisableWatchdogAndNoShutdownNotice) {
  LinkRig rig;
  rig.startLinked();
  rig.form().CheckBox7.setChecked(true);
  rig.desktop.onMessageBox = Answer(BoxAnswer::Yes);
  rig.form().N6Click();
  ASSERT_EQ(rig.desktop.boxes.size(), 1u);
  EXPECT_EQ(rig.desktop.boxes[0].text, "Закрыть программу и отключить автоперезагрущик?.");
  EXPECT_TRUE(rig.loop.quitting());
  EXPECT_EQ(rig.newFrames(), Frames{"DisableWatchdog"});
}

TEST(TrayClose, LinkedNoSendsNothingAndKeepsRunning) {
  LinkRig rig;
  rig.startLinked();
  rig.form().N6Click();
  EXPECT_FALSE(rig.loop.quitting());
  EXPECT_TRUE(rig.newFrames().empty());
}

TEST(TrayClose, TheDeviceLeavingWhileTheQuestionIsOpenMeansNoFrameOnYes) {
  LinkRig rig;
  Unit& korvel = rig.startLinked();
  rig.desktop.onMessageBox = [&](const platform::MessageBoxRequest&) {
    rig.loop.advance(600);  // a Heartbeat goes out while the question is open
    rig.bus().unplug(korvel);
    return BoxAnswer::Yes;
  };
  rig.form().N6Click();
  EXPECT_TRUE(rig.loop.quitting());
  EXPECT_EQ(rig.newFrames(), Frames{"Heartbeat"});
}

// The device's CloseRequest closes the main window: its trace line is still added, then the close
// handler sends the notice when the box is ticked, and the program ends.
TEST(DeviceCloseRequest, TracesThenEndsTheProgramWithTheNoticeWhenTicked) {
  for (const bool ticked : {true, false}) {
    LinkRig rig;
    Unit& korvel = rig.startLinked();
    rig.form().CheckBox7.setChecked(ticked);
    ASSERT_TRUE(rig.bus().deliver(korvel, Reply(device::reply::CloseRequest)));
    std::string trace = "R 00  00 5F 50 5F ";
    for (int i = 4; i < 64; ++i) trace += "00 ";
    EXPECT_EQ(rig.form().HistoryListBox.items(), std::vector<std::string>{trace});
    EXPECT_TRUE(rig.loop.quitting());
    EXPECT_EQ(rig.newFrames(), ticked ? Frames{"ShutdownNotice"} : Frames{});
  }
}

TEST(EndSessionQuery, TickedAndLinkedSendsTheNoticeAndEndsOtherwiseNeither) {
  for (const bool linked : {true, false}) {
    LinkRig rig;
    Unit& korvel = rig.startLinked();
    if (!linked) rig.bus().unplug(korvel);
    rig.form().CheckBox7.setChecked(true);
    rig.newFrames();
    EXPECT_EQ(rig.form().WMShutdown(), linked);
    EXPECT_EQ(rig.loop.quitting(), linked);
    EXPECT_EQ(rig.newFrames(), linked ? Frames{"ShutdownNotice"} : Frames{});
  }
}

// The notice goes out after a Heartbeat with every Heartbeat byte cleared again.
TEST(EndSessionQuery, TheNoticeAfterAHeartbeatCarriesOnlyTheSignature) {
  LinkRig rig;
  rig.startLinked();
  rig.form().CheckBox4.setChecked(true);
  rig.loop.advance(500);
  rig.form().CheckBox7.setChecked(true);
  rig.form().WMShutdown();
  const std::vector<uint8_t>& b = rig.writes.back().bytes;
  std::vector<uint8_t> expected(65, 0);
  expected[1] = 19;
  expected[2] = 47;
  EXPECT_EQ(b, expected);
}

// --- The end of the session announced by the system ----------------------------------------------

TEST(SessionEnd, TheDelayLockFollowsTheNoticeBox) {
  LinkRig rig;
  rig.startAndRun();
  EXPECT_FALSE(rig.sessionEnd.holding);
  rig.form().CheckBox7.userClick();
  EXPECT_TRUE(rig.sessionEnd.holding);
  rig.form().CheckBox7.userClick();
  EXPECT_FALSE(rig.sessionEnd.holding);
}

// The end of the session sends the notice when ticked and linked. The service manager stopping
// the program while the machine runs is the user's close: the same frame as the tray's confirmed
// "Закрыть программу", whatever the notice box says. Either way the program ends, the lock is given
// back after the last frame, and anything announced on the way out sends nothing more.
TEST(EndOfTheProgram, EachWayOutSendsItsFrameThenGivesTheLockBack) {
  enum class Way { SessionEnd, ServiceStop };
  struct Case {
    Way way;
    bool ticked, linked;
    Frames sent;
  };
  for (const Case& c : {Case{Way::SessionEnd, true, true, {"ShutdownNotice"}}, Case{Way::SessionEnd, false, true, {}},
                        Case{Way::SessionEnd, true, false, {}},
                        Case{Way::ServiceStop, true, true, {"DisableWatchdog"}},
                        Case{Way::ServiceStop, false, true, {"DisableWatchdog"}},
                        Case{Way::ServiceStop, true, false, {}}}) {
    const std::string row = std::string(c.way == Way::SessionEnd ? "session end" : "service stop") +
                            (c.ticked ? ", ticked" : ", clear") + (c.linked ? ", linked" : ", not linked");
    LinkRig rig;
    Unit& korvel = rig.startLinked();
    if (!c.linked) rig.bus().unplug(korvel);
    rig.form().CheckBox7.setChecked(c.ticked);
    rig.newFrames();
    size_t writesAtRelease = 0;
    rig.sessionEnd.onLockRequest = [&](bool) { writesAtRelease = rig.writes.size(); };
    rig.sessionEnd.lockRequests.clear();
    if (c.way == Way::SessionEnd)
      rig.sessionEnd.announce();
    else
      rig.sessionEnd.announceServiceStop();
    EXPECT_TRUE(rig.loop.quitting()) << row;
    EXPECT_EQ(rig.newFrames(), c.sent) << row;
    EXPECT_EQ(rig.sessionEnd.lockRequests, std::vector<bool>{false}) << row;
    EXPECT_EQ(writesAtRelease, rig.writes.size()) << row;
    rig.sessionEnd.announce();
    rig.sessionEnd.announceServiceStop();
    EXPECT_TRUE(rig.newFrames().empty()) << row;
  }
}

// The end that a forced reboot itself causes (the system's shutdown, or the service manager
// stopping the program on the way down) tells the device nothing: the reboot was asked for.
TEST(EndOfTheProgram, AfterAnAcceptedForcedRebootSendsNothing) {
  for (const bool serviceStop : {false, true}) {
    LinkRig rig;
    rig.startLinked();
    rig.form().CheckBox7.setChecked(true);
    watch::TTool& tool = *rig.form().Tool;
    // The countdown runs out on the bar's first range (0 to 100): the reboot is asked for at 98.
    tool.form.show();
    tool.ProgressBar1.setPosition(97);
    rig.form().ComboBox3.setItemIndex(1);
    rig.newFrames();
    tool.Timer1Timer();
    ASSERT_EQ(rig.reboot.requests, 1);
    if (serviceStop)
      rig.sessionEnd.announceServiceStop();
    else
      rig.sessionEnd.announce("PrepareForShutdown");
    EXPECT_TRUE(rig.loop.quitting());
    EXPECT_TRUE(rig.newFrames().empty()) << (serviceStop ? "service stop" : "PrepareForShutdown");
  }
}

TEST(SessionEnd, TheTrayQuestionAnsweredAfterTheSessionEndedSendsNoDisableWatchdog) {
  LinkRig rig;
  rig.startLinked();
  rig.form().CheckBox7.setChecked(true);
  rig.newFrames();
  rig.desktop.onMessageBox = [&](const platform::MessageBoxRequest&) {
    rig.sessionEnd.announce();  // the session ends while the question is open
    return platform::BoxAnswer::Yes;
  };
  rig.form().N6Click();
  EXPECT_EQ(rig.newFrames(), std::vector<std::string>{"ShutdownNotice"});
  EXPECT_TRUE(rig.loop.quitting());
}


TEST(SessionEnd, TheWindowStopsListeningWhenItGoes) {
  LinkRig rig;
  rig.startAndRun();
  EXPECT_TRUE(rig.sessionEnd.onEnd);
  rig.endProgram();
  EXPECT_FALSE(rig.sessionEnd.onEnd);
}

}  // namespace
}  // namespace linktest
