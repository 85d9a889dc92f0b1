// Finding, holding and choosing watchdog devices, and the linked and unlinked looks of the window.
#include <gtest/gtest.h>

#include "LinkRig.h"

namespace linktest {
namespace {

using Frames = std::vector<std::string>;
const Frames kLinkUp{"ReadSettings", "ReadStatistics", "Heartbeat"};

// The items that the linked and the unlinked state both set.
void ExpectLook(app::TMainForm& f, bool linked) {
  EXPECT_EQ(f.DeviceLinked, linked);
  EXPECT_EQ(f.JvTrayIcon1.imageIndex(), linked ? 1 : 0);
  EXPECT_EQ(f.StaticText2.caption(), linked ? "Связь с прибором найдена." : "Связь с прибором отсутствует.");
  EXPECT_EQ(f.JvOutlookBar1.activePage(), linked ? 0 : 1);
  EXPECT_EQ(f.JvOutlookBar1.pageEnabled(0), linked);
  for (ui::Control* c : {static_cast<ui::Control*>(&f.CheckBox3), static_cast<ui::Control*>(&f.CheckBox4), &f.GroupBox4,
                         &f.GroupBox3})
    EXPECT_EQ(c->visible(), linked) << c->name();
}

void ExpectLinkedLook(app::TMainForm& f) { ExpectLook(f, true); }

void ExpectUnlinkedLook(app::TMainForm& f) {
  ExpectLook(f, false);
  EXPECT_FALSE(f.SettingsQueryPending);
  EXPECT_FALSE(f.StatisticsQueryPending);
  EXPECT_EQ(f.PageControl1.activePage(), nullptr);
  EXPECT_FALSE(f.BitBtn2.visible());
  EXPECT_EQ(f.TimeListBox.count(), 0);
  EXPECT_FALSE(f.OutlookDeviceList.enabled());
}

// The window after a while linked: a page open, statistics lines and the delete button shown.
void FillStatistics(LinkRig& rig, const Unit& unit) {
  rig.form().JvOutlookBar1.userClickButton(rig.form().OutlookStatistics);
  ASSERT_TRUE(rig.bus().deliver(unit, StatisticsRecord(24, 3, 5, 7, 9)));
  ASSERT_TRUE(rig.bus().deliver(unit, StatisticsRecord(24, 4, 1, 0, 0)));
  ASSERT_EQ(rig.form().TimeListBox.count(), 2);
  ASSERT_TRUE(rig.form().BitBtn2.visible());
  ASSERT_EQ(rig.form().PageControl1.activePage(), &rig.form().TabSheet3);
}

TEST(Discovery, FirstPassWithoutAnyHidDeviceAppliesTheUnlinkedState) {
  LinkRig rig;
  rig.startAndRun();
  ExpectUnlinkedLook(rig.form());
  EXPECT_EQ(rig.bus().passes(), 1);
  rig.loop.advance(2000);
  EXPECT_TRUE(rig.writes.empty());
}

TEST(Discovery, OnlyTheExactProductStringIsAWatchdog) {
  for (const char* product : {"HID Korvel", "hid korvel", "HID KORVEL ", "", "HID KORVE"}) {
    LinkRig rig;
    rig.start();
    rig.bus().preset("other", product);
    rig.loop.drain();
    EXPECT_EQ(rig.chooser().DevListBox.count(), 0) << product;
    EXPECT_EQ(rig.bus().heldCount(), 0) << product;
    ExpectUnlinkedLook(rig.form());
  }
}

TEST(Discovery, OneWatchdogAmongKeyboardAndMouseIsHeldAndLinked) {
  LinkRig rig;
  rig.start();
  rig.bus().preset("keyboard", "USB Keyboard");
  Unit& korvel = rig.bus().preset("korvel", kKorvel);
  rig.bus().preset("mouse", "USB Optical Mouse");
  rig.loop.drain();

  ASSERT_EQ(rig.chooser().DevListBox.items(), std::vector<std::string>{"HID KORVEL"});
  EXPECT_EQ(rig.chooser().DevListBox.itemIndex(), 0);
  EXPECT_EQ(rig.form().ActiveDevice, rig.bus().heldObject(korvel));
  EXPECT_EQ(rig.bus().heldCount(), 1);
  EXPECT_FALSE(rig.form().OutlookDeviceList.enabled());
  ExpectLinkedLook(rig.form());
  EXPECT_EQ(rig.form().Timer1->interval(), 10);
  rig.loop.advance(10);
  EXPECT_EQ(rig.framesTo(korvel), kLinkUp);
}

// A keyboard before the watchdog in the controller's order: the unlinked state comes first in the
// pass, and the linked state after it leaves alone what it does not name.
TEST(Discovery, DeviceBeforeTheWatchdogLeavesTabsListAndDeleteButtonCleared) {
  LinkRig rig;
  rig.start();
  rig.bus().preset("keyboard", "USB Keyboard");
  Unit& korvel = rig.bus().preset("korvel", kKorvel);
  rig.loop.drain();
  rig.loop.advance(10);
  FillStatistics(rig, korvel);

  rig.bus().plug("mouse", "USB Optical Mouse");
  app::TMainForm& f = rig.form();
  ExpectLinkedLook(f);
  EXPECT_EQ(f.PageControl1.activePage(), nullptr);
  EXPECT_EQ(f.TimeListBox.count(), 0);
  EXPECT_FALSE(f.BitBtn2.visible());
  EXPECT_TRUE(f.SettingsQueryPending);
  EXPECT_TRUE(f.StatisticsQueryPending);
}

// The watchdog first: no unlinked state in the pass. The link-up asks for the statistics again and
// keeps the list, the page and the delete button; the device's answer is merged into the list.
TEST(Discovery, WatchdogFirstKeepsThePageTheDeleteButtonAndTheStatisticsLines) {
  LinkRig rig;
  Unit& korvel = rig.startLinked();
  FillStatistics(rig, korvel);

  rig.bus().plug("mouse", "USB Optical Mouse");
  app::TMainForm& f = rig.form();
  ExpectLinkedLook(f);
  EXPECT_EQ(f.PageControl1.activePage(), &f.TabSheet3);
  EXPECT_TRUE(f.BitBtn2.visible());
  EXPECT_EQ(f.TimeListBox.count(), 2);
  rig.loop.advance(10);
  EXPECT_EQ(rig.newFrames(), kLinkUp);
}

// What the device sends after a re-link, merged into the lines the list held: each record that
// matches a line held then is not added again (two equal lines match two records), every other
// record is appended. A device that sends nothing leaves the list as it was.
struct MergeCase {
  const char* name;
  std::vector<std::vector<uint8_t>> before;  // records while linked
  std::vector<std::vector<uint8_t>> after;   // records after the re-link
  std::vector<std::string> lines;
};

void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

class StatisticsAfterRelink : public ::testing::TestWithParam<MergeCase> {};

TEST_P(StatisticsAfterRelink, MergesTheDevicesAnswerIntoTheList) {
  LinkRig rig;
  Unit& korvel = rig.startLinked();
  for (const auto& record : GetParam().before) ASSERT_TRUE(rig.bus().deliver(korvel, record));
  rig.bus().plug("mouse", "USB Optical Mouse");
  rig.loop.advance(10);
  ASSERT_EQ(rig.newFrames(), kLinkUp);
  for (const auto& record : GetParam().after) ASSERT_TRUE(rig.bus().deliver(korvel, record));
  EXPECT_EQ(rig.form().TimeListBox.items(), GetParam().lines);
}

const std::vector<uint8_t> kMarch = StatisticsRecord(24, 3, 5, 7, 9);
const std::vector<uint8_t> kApril = StatisticsRecord(24, 4, 1, 0, 0);
const std::vector<uint8_t> kJanuary = StatisticsRecord(25, 1, 1, 0, 5);
const std::string kMarchLine = "24г./март/5 дата /7 ч.9мин.";
const std::string kAprilLine = "24г./апрель/1 дата /0 ч.0мин.";
const std::string kJanuaryLine = "25г./январь/1 дата /0 ч.5мин.";

INSTANTIATE_TEST_SUITE_P(
    Cases, StatisticsAfterRelink,
    ::testing::Values(MergeCase{"AllResentShowOnce", {kMarch, kApril}, {kMarch, kApril}, {kMarchLine, kAprilLine}},
                      MergeCase{"OnlyANewOneKeepsTheOldLines", {kMarch, kApril}, {kJanuary}, {kMarchLine, kAprilLine, kJanuaryLine}},
                      MergeCase{"AllResentAndANewOne", {kMarch}, {kMarch, kJanuary}, {kMarchLine, kJanuaryLine}},
                      MergeCase{"NothingSentKeepsTheLines", {kMarch, kApril}, {}, {kMarchLine, kAprilLine}},
                      MergeCase{"TwoEqualRecordsStayTwoLines", {kMarch, kMarch}, {kMarch, kMarch}, {kMarchLine, kMarchLine}},
                      MergeCase{"AThirdEqualRecordIsAdded", {kMarch, kMarch}, {kMarch, kMarch, kMarch}, {kMarchLine, kMarchLine, kMarchLine}},
                      MergeCase{"EqualRecordsAtFirstAreAllListed", {}, {kMarch, kMarch}, {kMarchLine, kMarchLine}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Discovery, TwoWatchdogsAreHeldTheChoiceTakesEffectAtOnceAndAPassResetsIt) {
  LinkRig rig;
  rig.start();
  Unit& first = rig.bus().preset("first", kKorvel);
  Unit& second = rig.bus().preset("second", kKorvel);
  rig.loop.drain();
  device::THID& chooser = rig.chooser();
  app::TMainForm& f = rig.form();

  EXPECT_EQ(chooser.DevListBox.items(), (std::vector<std::string>{"HID KORVEL", "HID KORVEL"}));
  EXPECT_EQ(rig.bus().heldCount(), 2);
  EXPECT_TRUE(f.OutlookDeviceList.enabled());
  EXPECT_EQ(f.ActiveDevice, rig.bus().heldObject(first));
  rig.loop.advance(10);
  EXPECT_EQ(rig.framesTo(first), kLinkUp);

  // "Список приборов" opens the chooser; a click on the second entry makes it active at once.
  rig.desktop.onShowModal = [&](ui::Form&) { chooser.DevListBox.userSelect(1); };
  f.JvOutlookBar1.userClickButton(f.OutlookDeviceList);
  EXPECT_EQ(rig.desktop.modalDialogs, std::vector<std::string>{"HID"});
  EXPECT_EQ(f.ActiveDevice, rig.bus().heldObject(second));
  rig.loop.advance(500);
  EXPECT_EQ(rig.framesTo(second), Frames{"Heartbeat"});
  EXPECT_EQ(rig.framesTo(first).size(), 3u);

  // Both devices' replies are decoded, whichever is active.
  rig.bus().deliver(first, Reply(device::reply::SettingsReply, {0, 4, 7}));
  EXPECT_EQ(f.Label4.caption(), "7");
  rig.bus().deliver(second, StatisticsRecord(25, 1, 1, 0, 5));
  EXPECT_EQ(f.TimeListBox.items(), std::vector<std::string>{"25г./январь/1 дата /0 ч.5мин."});

  // A mouse plugged in: a new pass; the first device is active again and queried again.
  rig.bus().plug("mouse", "USB Optical Mouse");
  EXPECT_EQ(rig.bus().heldCount(), 2);
  EXPECT_EQ(chooser.DevListBox.itemIndex(), 0);
  EXPECT_EQ(f.ActiveDevice, rig.bus().heldObject(first));
  rig.newFrames();
  rig.loop.advance(10);
  EXPECT_EQ(rig.newFrames(), kLinkUp);
  EXPECT_EQ(rig.framesTo(first).size(), 6u);
}

// A watchdog that another program holds: the unlinked look with the status naming the holder,
// listed as held, no frame; once the holder lets go, the next look at it (no device notice comes)
// links it, and the first tick after the link asks and feeds as ever.
TEST(Discovery, WatchdogHeldByAnotherProgramIsShownAsHeldAndLinkedOnceItIsFree) {
  LinkRig rig;
  rig.start();
  rig.bus().preset("keyboard", "USB Keyboard");
  Unit& korvel = rig.bus().preset("korvel", kKorvel);
  rig.bus().holdElsewhere(korvel, {1234, "ivan"});
  rig.loop.drain();

  EXPECT_FALSE(rig.form().DeviceLinked);
  EXPECT_EQ(rig.form().StaticText2.caption(), "Прибор занят: PID 1234, ivan.");
  EXPECT_TRUE(rig.form().GroupBox3.visible()) << "the status group shows why nothing is linked";
  EXPECT_FALSE(rig.form().GroupBox4.visible());
  EXPECT_EQ(rig.form().JvTrayIcon1.imageIndex(), 0);
  EXPECT_FALSE(rig.form().JvOutlookBar1.pageEnabled(0));
  EXPECT_EQ(rig.chooser().DevListBox.items(), std::vector<std::string>{"HID KORVEL (занят другой программой)"});
  EXPECT_EQ(rig.chooser().DevListBox.itemIndex(), -1);
  EXPECT_EQ(rig.form().ActiveDevice, nullptr);
  EXPECT_EQ(rig.bus().heldCount(), 0);
  rig.loop.advance(5000);
  EXPECT_TRUE(rig.writes.empty());
  EXPECT_EQ(rig.bus().passes(), 1);

  rig.bus().letGo(korvel);
  const int64_t letGo = rig.loop.nowMs();
  rig.loop.advance(device::kHeldElsewhereRecheckMs);
  EXPECT_EQ(rig.bus().passes(), 2);
  ExpectLinkedLook(rig.form());
  EXPECT_EQ(rig.form().ActiveDevice, rig.bus().heldObject(korvel));
  rig.loop.advance(10);
  EXPECT_EQ(rig.newFrames(), kLinkUp);
  EXPECT_LE(rig.writes.front().atMs - letGo, 2000);
  rig.loop.advance(5000);
  EXPECT_EQ(rig.bus().passes(), 2);  // nothing looked at again while linked
}

class UnplugTheWatchdog : public ::testing::TestWithParam<bool> {};

TEST_P(UnplugTheWatchdog, AppliesTheUnlinkedStateAndTheTickFallsSilent) {
  const bool keyboardStays = GetParam();
  LinkRig rig;
  rig.start();
  if (keyboardStays) rig.bus().preset("keyboard", "USB Keyboard");
  Unit& korvel = rig.bus().preset("korvel", kKorvel);
  rig.loop.drain();
  rig.loop.advance(10);
  FillStatistics(rig, korvel);

  rig.bus().unplug(korvel);
  ExpectUnlinkedLook(rig.form());
  EXPECT_EQ(rig.chooser().DevListBox.count(), 0);
  EXPECT_EQ(rig.bus().heldCount(), 0);
  EXPECT_EQ(rig.bus().count(), keyboardStays ? 1 : 0);
  rig.newFrames();
  rig.loop.advance(2000);
  EXPECT_TRUE(rig.newFrames().empty());
  // The tray's show/hide runs the selection step on the empty list: nothing happens.
  rig.form().JvTrayIcon1.userMenuClick("N5");
  EXPECT_FALSE(rig.form().DeviceLinked);
}

INSTANTIATE_TEST_SUITE_P(OtherHidDevicePresent, UnplugTheWatchdog, ::testing::Bool());

}  // namespace
}  // namespace linktest
