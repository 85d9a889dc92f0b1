// The adapter-loss watch and the countdown window on virtual time.
#include <gtest/gtest.h>

#include <fstream>

#include "WatchRig.h"

namespace {

using watch_test::WatchRig;

struct WatchCase {
  const char* name;
  bool enabled;
  int saved;
  int before;
  int after;
  bool fires;
};
void PrintTo(const WatchCase& c, std::ostream* os) { *os << c.name; }

class WatchTrigger : public testing::TestWithParam<WatchCase> {};

TEST_P(WatchTrigger, FiresOnlyOnADropBelowTheStoredCount) {
  const WatchCase& c = GetParam();
  WatchRig rig;
  rig.setAdapters(c.before);
  app::TMainForm& m = rig.start();
  rig.watch(c.enabled, c.saved, 1);
  rig.deviceChange(c.after);
  EXPECT_EQ(m.CardLossPending, c.fires);
  EXPECT_EQ(rig.tool().form.visible(), c.fires);
  EXPECT_EQ(m.StaticText1.caption(), "Найдено " + std::to_string(m.CurrentCardCount));
  EXPECT_TRUE(m.DeviceTreeView.expanded());
}

INSTANTIATE_TEST_SUITE_P(
    Watch, WatchTrigger,
    testing::Values(WatchCase{"Drop", true, 2, 2, 1, true},
                    // The only adapter gone: no class node is left and the count is -1.
                    WatchCase{"LastAdapterRemoved", true, 1, 1, 0, true},
                    WatchCase{"Rise", true, 2, 1, 2, false},
                    // Started below the stored count: the level alone never fires.
                    WatchCase{"UnchangedBelowStored", true, 2, 1, 1, false},
                    WatchCase{"NoCountStored", true, 0, 2, 1, false},
                    WatchCase{"WatchOff", false, 2, 2, 1, false},
                    WatchCase{"DropStillAtOrAboveStored", true, 2, 3, 2, false}),
    [](const testing::TestParamInfo<WatchCase>& p) { return std::string(p.param.name); });

TEST(Watch, TreeIsRebuiltFromEmptyOnEveryNotice) {
  WatchRig rig;
  rig.setAdapters(2);
  app::TMainForm& m = rig.start();
  rig.deviceChange(1);
  ASSERT_EQ(m.DeviceTreeView.nodes().size(), 1u);
  EXPECT_EQ(m.DeviceTreeView.nodes()[0].children, std::vector<std::string>{"Adapter 1"});
  EXPECT_EQ(m.StaticText1.caption(), "Найдено 1");
}

TEST(Watch, FurtherDropFiresAgain) {
  WatchRig rig;
  rig.setAdapters(3);
  app::TMainForm& m = rig.start();
  rig.watch(true, 3, 1);
  rig.deviceChange(2);
  ASSERT_TRUE(rig.tool().form.visible());
  rig.tool().BitBtn1.userClick();
  m.CardLossPending = false;  // as the next link tick leaves it
  rig.deviceChange(2);
  EXPECT_FALSE(rig.tool().form.visible());
  EXPECT_FALSE(m.CardLossPending);
  const int raised = rig.tool().form.raiseCount();
  rig.deviceChange(1);
  EXPECT_TRUE(rig.tool().form.visible());
  EXPECT_TRUE(m.CardLossPending);
  EXPECT_EQ(rig.tool().form.raiseCount(), raised + 1);
}

struct CountdownCase {
  int choice;
  int64_t rebootAfterMs;
};
void PrintTo(const CountdownCase& c, std::ostream* os) { *os << "choice " << c.choice; }

class Countdown : public testing::TestWithParam<CountdownCase> {};

// The notice that opens the window also resets its bar; the reboot comes (choice + 1) * 30 - 1
// seconds later, once, and the window closes.
TEST_P(Countdown, RequestsTheRebootAtMaximumMinusTwo) {
  const CountdownCase& c = GetParam();
  WatchRig rig;
  rig.startCountdown(c.choice);
  watch::TTool& tool = rig.tool();
  EXPECT_EQ(tool.ProgressBar1.max(), c.choice * 60 + 60);
  EXPECT_EQ(tool.StaticText1.caption(), rig.main().ComboBox3.item(c.choice));
  rig.loop.advance(c.rebootAfterMs - 1);
  EXPECT_EQ(rig.reboot.requests, 0);
  EXPECT_TRUE(tool.form.visible());
  rig.loop.advance(1);
  EXPECT_EQ(rig.reboot.requests, 1);
  EXPECT_FALSE(tool.form.visible());
  EXPECT_EQ(tool.ProgressBar1.position(), tool.ProgressBar1.max() - 2);
  rig.loop.advance(60000);
  EXPECT_EQ(rig.reboot.requests, 1);
}

INSTANTIATE_TEST_SUITE_P(Watch, Countdown, testing::Values(CountdownCase{1, 59000}, CountdownCase{9, 299000}),
                         [](const testing::TestParamInfo<CountdownCase>& p) {
                           return "Choice" + std::to_string(p.param.choice);
                         });

TEST(Countdown, DeviceNoticeDuringCountdownRestartsIt) {
  WatchRig rig;
  rig.startCountdown(1);
  rig.loop.advance(30000);
  EXPECT_EQ(rig.tool().ProgressBar1.position(), 60);
  rig.deviceChange(1);  // another device plugged in: the count stays, the bar restarts
  EXPECT_EQ(rig.tool().ProgressBar1.position(), 0);
  EXPECT_TRUE(rig.tool().form.visible());
  rig.loop.advance(58999);
  EXPECT_EQ(rig.reboot.requests, 0);
  rig.loop.advance(1);
  EXPECT_EQ(rig.reboot.requests, 1);
}

TEST(Countdown, NoActionHaltsItWithTheWindowOpen) {
  WatchRig rig;
  app::TMainForm& m = rig.startCountdown(1);
  rig.loop.advance(10000);
  m.ComboBox3.userSelect(0);
  rig.loop.advance(600000);
  EXPECT_EQ(rig.reboot.requests, 0);
  EXPECT_TRUE(rig.tool().form.visible());
  EXPECT_EQ(rig.tool().ProgressBar1.position(), 20);
}

TEST(Countdown, NoActionChosenOpensTheWindowWithoutCountdown) {
  WatchRig rig;
  rig.startCountdown(0);
  EXPECT_EQ(rig.tool().StaticText1.caption(), "Нет действий");
  rig.loop.advance(600000);
  EXPECT_EQ(rig.reboot.requests, 0);
  EXPECT_TRUE(rig.tool().form.visible());
}

// A stored choice outside the list leaves no selection: no countdown, and the window says so.
TEST(Countdown, NoSelectionShowsNoActionAndCountsNothing) {
  WatchRig rig;
  rig.setAdapters(2);
  app::TMainForm& m = rig.start();
  rig.watch(true, 2, 1);
  m.ComboBox3.setItemIndex(-1);
  rig.deviceChange(1);
  EXPECT_EQ(rig.tool().StaticText1.caption(), "Нет действий");
  rig.loop.advance(600000);
  EXPECT_EQ(rig.reboot.requests, 0);
}

TEST(Countdown, SwitchingTheWatchOffDoesNotStopIt) {
  WatchRig rig;
  app::TMainForm& m = rig.startCountdown(1);
  m.CheckBox5.userClick();
  EXPECT_FALSE(m.CardWatchEnabled);
  rig.loop.advance(59000);
  EXPECT_EQ(rig.reboot.requests, 1);
}

class HidingTheWindow : public testing::TestWithParam<bool> {};

TEST_P(HidingTheWindow, KeepsTheBarsRangeAndPosition) {
  WatchRig rig;
  rig.startCountdown(1);
  watch::TTool& tool = rig.tool();
  rig.loop.advance(10000);
  if (GetParam())
    tool.BitBtn1.userClick();
  else
    tool.form.userClose();
  EXPECT_FALSE(tool.form.visible());
  rig.loop.advance(60000);  // a hidden window does not count
  EXPECT_EQ(tool.ProgressBar1.position(), 20);
  EXPECT_EQ(tool.ProgressBar1.max(), 120);
  tool.form.show();  // shown again (the link tick does so after a loss): counting goes on
  rig.loop.advance(48999);
  EXPECT_EQ(rig.reboot.requests, 0);
  rig.loop.advance(1);
  EXPECT_EQ(rig.reboot.requests, 1);
}

INSTANTIATE_TEST_SUITE_P(Countdown, HidingTheWindow, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "CancelButton" : "CloseBox"; });

// The broadcast's order is the window system's: when only the main window has had the notice,
// the bar runs on its initial range and the reboot comes at position 98.
TEST(Countdown, InitialRangeWhenNoNoticeReachedTheWindow) {
  WatchRig rig;
  rig.setAdapters(2);
  app::TMainForm& m = rig.start();
  rig.watch(true, 2, 1);
  rig.setAdapters(1);
  m.WMDeviceChange();
  watch::TTool& tool = rig.tool();
  ASSERT_TRUE(tool.form.visible());
  EXPECT_EQ(tool.ProgressBar1.min(), 0);
  EXPECT_EQ(tool.ProgressBar1.max(), 100);
  EXPECT_EQ(tool.ProgressBar1.position(), 0);
  rig.loop.advance(48999);
  EXPECT_EQ(rig.reboot.requests, 0);
  rig.loop.advance(1);
  EXPECT_EQ(rig.reboot.requests, 1);
}

TEST(Countdown, RefusedRebootStillClosesTheWindowAndTheWatchGoesOn) {
  WatchRig rig;
  rig.reboot.accept = false;
  rig.setAdapters(3);
  rig.start();
  rig.watch(true, 3, 1);
  rig.deviceChange(2);
  rig.loop.advance(59000);
  EXPECT_EQ(rig.reboot.requests, 1);
  EXPECT_FALSE(rig.tool().form.visible());
  EXPECT_EQ(rig.tool().ProgressBar1.position(), 118);
  EXPECT_TRUE(rig.desktop.errors.empty());
  EXPECT_TRUE(rig.desktop.boxes.empty());
  rig.deviceChange(1);
  EXPECT_TRUE(rig.tool().form.visible());
  rig.loop.advance(59000);
  EXPECT_EQ(rig.reboot.requests, 2);
}

TEST(StoreCount, RecordsCountAndDateAndDisablesTheButton) {
  WatchRig rig;
  rig.setAdapters(3);
  app::TMainForm& m = rig.start();
  m.BitBtn5.setEnabled(true);
  m.BitBtn5.userClick();
  EXPECT_EQ(m.SavedCardCount, 3);
  EXPECT_EQ(m.SavedCardDate, "21.12.2024");
  EXPECT_EQ(m.StaticText1.caption(), "Найдено 3");
  EXPECT_EQ(m.StaticText3.caption(), "Последняя запись 21.12.2024  карты = 3");
  EXPECT_FALSE(m.BitBtn5.enabled());
}

struct ButtonCase {
  bool watchOn;
  int saved;
  bool atStartUp;
  bool enabledByNavigation;
};

// Start-up offers to store a differing count only while the watch is on; the navigation button
// offers it whenever the counts differ.
TEST(StoreCount, ButtonEnabledWhenTheCountsDiffer) {
  const ButtonCase cases[] = {{true, 1, true, true}, {false, 1, false, true}, {true, 2, false, false}};
  for (const ButtonCase& c : cases) {
    WatchRig rig;
    rig.setAdapters(2);
    app::TMainForm& m = rig.start();
    m.BitBtn5.setEnabled(false);
    m.CardWatchEnabled = c.watchOn;
    m.SavedCardCount = c.saved;
    m.CardLossPending = true;
    m.PrepareAdapterWatch();
    EXPECT_FALSE(m.CardLossPending);
    EXPECT_EQ(m.BitBtn5.enabled(), c.atStartUp) << c.watchOn << " " << c.saved;
    rig.setAdapters(5);  // the navigation button runs no census
    m.OutlookAdapters.userClick();
    EXPECT_EQ(m.StaticText1.caption(), "Найдено 2");
    EXPECT_EQ(m.BitBtn5.enabled(), c.enabledByNavigation) << c.watchOn << " " << c.saved;
    EXPECT_TRUE(m.TabSheet4.visible());
  }
}

// Start-up with fewer adapters than stored: the level opens no countdown, and the button offers
// to store the new count while the watch is on.
TEST(Watch, StartingWithFewerAdaptersThanStoredOpensNoCountdown) {
  for (const bool watchOn : {true, false}) {
    WatchRig rig;
    rig.setAdapters(1);
    std::ofstream(rig.process.dir + "/KV.ini")
        << "[CH_Card]\r\nCheckboxVal=" << (watchOn ? 1 : 0) << "\r\n[Video_card]\r\nCheckboxVal=2\r\n";
    app::TMainForm& m = rig.start();
    rig.loop.advance(1000);  // link ticks come and go
    EXPECT_EQ(m.SavedCardCount, 2);
    EXPECT_EQ(m.CurrentCardCount, 1);
    EXPECT_EQ(m.CardWatchEnabled, watchOn);
    EXPECT_FALSE(m.CardLossPending);
    EXPECT_FALSE(rig.tool().form.visible());
    EXPECT_EQ(m.BitBtn5.enabled(), watchOn);
  }
}

// The countdown window hears the answer to each reboot request; once one has been accepted the
// machine is going down, which the end of the session must know.
TEST(Countdown, RebootWindowsAnswersEachRequestForItself) {
  WatchRig rig;
  rig.start();
  watch::TTool& tool = rig.tool();
  rig.reboot.accept = false;
  EXPECT_FALSE(tool.RebootWindows());
  EXPECT_FALSE(tool.rebootAccepted());
  rig.reboot.accept = true;
  EXPECT_TRUE(tool.RebootWindows());
  rig.reboot.accept = false;
  EXPECT_FALSE(tool.RebootWindows());
  EXPECT_TRUE(tool.rebootAccepted());
  EXPECT_EQ(rig.reboot.requests, 3);
}

// The system may answer a reboot request later (logind does). Until then the machine counts as
// going down, for the system's shutdown announcement may come first; a refusal that comes lets
// the program go on as before, and the window has closed all the same.
TEST(Countdown, ALateAnswerToTheRebootDecidesWhetherTheMachineIsGoingDown) {
  WatchRig rig;
  rig.reboot.answerLater = true;
  rig.startCountdown(1);
  watch::TTool& tool = rig.tool();
  rig.loop.advance(59000);
  ASSERT_EQ(rig.reboot.requests, 1);
  EXPECT_FALSE(tool.form.visible());
  EXPECT_TRUE(tool.rebootAccepted());
  rig.reboot.answer(false);
  EXPECT_FALSE(tool.rebootAccepted());

  EXPECT_FALSE(tool.RebootWindows());
  rig.reboot.answer(true);
  EXPECT_TRUE(tool.rebootAccepted());
}

TEST(Watch, ChoiceChangeCopiesTheWatchSwitch) {
  WatchRig rig;
  app::TMainForm& m = rig.start();
  m.CheckBox5.setChecked(true);
  m.CardWatchEnabled = false;
  m.ComboBox3.userSelect(3);
  EXPECT_TRUE(m.CardWatchEnabled);
}

}  // namespace
