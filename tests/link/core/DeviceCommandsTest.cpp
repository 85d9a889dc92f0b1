// The user's commands: what each sends while linked, and that none sends while unlinked.
#include <gtest/gtest.h>

#include "LinkRig.h"

namespace linktest {
namespace {

using Frames = std::vector<std::string>;
using platform::BoxAnswer;

// The same rig linked or not: unlinked means the only watchdog device has been unplugged.
class Commands : public ::testing::TestWithParam<bool> {
 protected:
  LinkRig rig;
  Unit& korvel = rig.startLinked();
  app::TMainForm& f = rig.form();
  bool linked = GetParam();
  void SetUp() override {
    if (!linked) rig.bus().unplug(korvel);
    rig.newFrames();
  }
  Frames ifLinked(Frames frames) const { return linked ? frames : Frames{}; }
};

TEST_P(Commands, BeepBoxSendsBeepOnAndBeepOffAndKeepsItsStateEitherWay) {
  f.CheckBox3.userClick();
  EXPECT_TRUE(f.CheckBox3.checked());
  f.CheckBox3.userClick();
  EXPECT_FALSE(f.CheckBox3.checked());
  EXPECT_EQ(rig.newFrames(), ifLinked({"BeepOn", "BeepOff"}));
}

TEST_P(Commands, CountdownPickSendsItsIndexButASelectionByCodeSendsNothing) {
  f.ComboBox2.userSelect(0);
  f.ComboBox2.userSelect(9);
  EXPECT_EQ(f.ComboBox2.itemIndex(), 9);
  f.ComboBox2.setItemIndex(3);
  EXPECT_EQ(rig.newFrames(), ifLinked({"SetCountdown 0", "SetCountdown 9"}));
}

TEST_P(Commands, TestSwitchesSendTheirOnCodeAndOnCodePlusFive) {
  ui::Switch* switches[] = {&f.JvSwitch1, &f.JvSwitch2, &f.JvSwitch3, &f.JvSwitch4, &f.JvSwitch5, &f.JvSwitch6};
  const int onCodes[] = {80, 90, 130, 100, 120, 110};
  for (size_t i = 0; i < 6; ++i) {
    switches[i]->userClick();
    EXPECT_TRUE(switches[i]->on());
    switches[i]->userClick();
    EXPECT_FALSE(switches[i]->on());
    const std::string on = "TestOutput " + std::to_string(onCodes[i]);
    const std::string off = "TestOutput " + std::to_string(onCodes[i] + 5);
    EXPECT_EQ(rig.newFrames(), ifLinked({on, off})) << switches[i]->caption();
  }
}

TEST_P(Commands, ClearStatisticsAsksFirstThenSendsEmptiesTheListAndLeavesTheButton) {
  if (linked) rig.bus().deliver(korvel, StatisticsRecord(24, 3, 5, 7, 9));
  const int lines = f.TimeListBox.count();
  rig.desktop.onMessageBox = [](const platform::MessageBoxRequest&) { return BoxAnswer::No; };
  f.BitBtn2.userClick();
  EXPECT_TRUE(rig.newFrames().empty());
  EXPECT_EQ(f.TimeListBox.count(), lines);

  rig.desktop.onMessageBox = [](const platform::MessageBoxRequest&) { return BoxAnswer::Yes; };
  f.BitBtn2.userClick();
  ASSERT_EQ(rig.desktop.boxes.size(), 2u);
  const platform::MessageBoxRequest& box = rig.desktop.boxes[1];
  EXPECT_EQ(box.text, "Удалить статистику перезагрузок?");
  EXPECT_EQ(box.icon, platform::BoxIcon::Question);
  EXPECT_EQ(box.buttons, platform::BoxButtons::YesNo);
  EXPECT_EQ(box.defaultButton, BoxAnswer::Yes);
  EXPECT_EQ(rig.newFrames(), ifLinked({"ClearStatistics"}));
  EXPECT_EQ(f.TimeListBox.count(), 0);
  EXPECT_EQ(f.BitBtn2.visible(), linked);  // hidden only by the unlinked state
}

INSTANTIATE_TEST_SUITE_P(Linked, Commands, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Linked" : "Unlinked"; });

TEST(DeviceCommands, ASettingsReplyCheckingTheBeepBoxSendsBeepOnOnce) {
  LinkRig rig;
  Unit& korvel = rig.startLinked();
  rig.bus().deliver(korvel, Reply(device::reply::SettingsReply, {1, 0, 3}));
  rig.bus().deliver(korvel, Reply(device::reply::SettingsReply, {1, 0, 3}));
  EXPECT_EQ(rig.newFrames(), Frames{"BeepOn"});
}

TEST(DeviceCommands, ADeviceUnpluggedWhileTheClearQuestionIsOpenGetsNothing) {
  LinkRig rig;
  Unit& korvel = rig.startLinked();
  rig.bus().plug("keyboard", "USB Keyboard");
  rig.loop.advance(10);
  rig.newFrames();
  rig.desktop.onMessageBox = [&](const platform::MessageBoxRequest&) {
    rig.bus().unplug(korvel);
    return BoxAnswer::Yes;
  };
  rig.form().BitBtn2Click();
  EXPECT_TRUE(rig.newFrames().empty());
  EXPECT_TRUE(rig.writes.back().unit == &korvel);
}

}  // namespace
}  // namespace linktest
