// The device's replies as they reach the window, the trace of every accepted report, and saving
// the statistics list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "LinkRig.h"
#include "platform/Diagnostics.h"

namespace linktest {
namespace {

using Frames = std::vector<std::string>;
namespace r = device::reply;

class Replies : public ::testing::Test {
 protected:
  LinkRig rig;
  Unit& korvel = rig.startLinked();
  app::TMainForm& f = rig.form();
  void deliver(const std::vector<uint8_t>& report) { ASSERT_TRUE(rig.bus().deliver(korvel, report)); }
};

TEST_F(Replies, SettingsReplySetsBeepBoxCountdownAndVersionSendingOnlyTheBeepBoxsFrame) {
  struct Case {
    bool checkedBefore;
    uint8_t beep, countdown, version;
    bool checkedAfter;
    int item;
    const char* label;
    Frames sent;
  };
  const Case cases[] = {
      {false, 1, 255, 0, true, 0, "версия неизвестна", {"BeepOn"}},
      {true, 1, 9, 12, true, 9, "12", {}},
      {true, 0, 12, 255, true, -1, "255", {}},  // no reply unchecks the box
      {false, 2, 0, 1, false, 0, "1", {}},
  };
  for (const Case& c : cases) {
    f.CheckBox3.setChecked(c.checkedBefore);
    rig.newFrames();
    deliver(Reply(r::SettingsReply, {c.beep, c.countdown, c.version}));
    EXPECT_EQ(f.CheckBox3.checked(), c.checkedAfter) << int(c.beep);
    EXPECT_EQ(f.ComboBox2.itemIndex(), c.item) << int(c.countdown);
    EXPECT_EQ(f.Label4.caption(), c.label);
    EXPECT_EQ(rig.newFrames(), c.sent) << int(c.beep);  // selecting the countdown sends nothing
  }
}

TEST_F(Replies, StatisticsRecordsAddLinesAndShowTheDeleteButtonUntilCleared) {
  deliver(StatisticsRecord(24, 3, 5, 7, 9));
  deliver(StatisticsRecord(25, 1, 1, 0, 5));
  deliver(StatisticsRecord(24, 13, 5, 7, 9));  // a month outside 1 to 12 shows as its number
  deliver(StatisticsRecord(24, 0, 31, 23, 59));
  EXPECT_EQ(f.TimeListBox.items(), (std::vector<std::string>{"24г./март/5 дата /7 ч.9мин.",
                                                             "25г./январь/1 дата /0 ч.5мин.",
                                                             "24г./13/5 дата /7 ч.9мин.", "24г./0/31 дата /23 ч.59мин."}));
  EXPECT_TRUE(f.BitBtn2.visible());
  deliver(Reply(r::StatisticsCleared));
  EXPECT_FALSE(f.BitBtn2.visible());
  EXPECT_EQ(f.TimeListBox.count(), 4);
  EXPECT_TRUE(rig.newFrames().empty());
}

TEST_F(Replies, KeepOnReleasedClearsTheKeepOnBoxAndTheNextHeartbeatCarriesNoMarker) {
  f.CheckBox4.setChecked(true);
  rig.loop.advance(500);
  ASSERT_EQ(rig.writes.back().bytes[3], 20);
  rig.newFrames();
  deliver(Reply(r::KeepOnReleased));
  EXPECT_FALSE(f.CheckBox4.checked());
  EXPECT_TRUE(rig.newFrames().empty());
  rig.loop.advance(500);
  EXPECT_EQ(rig.writes.back().bytes[3], 0);
  // Already clear: nothing else happens.
  rig.newFrames();
  deliver(Reply(r::KeepOnReleased));
  EXPECT_FALSE(f.CheckBox4.checked());
  EXPECT_TRUE(rig.newFrames().empty());
}

TEST_F(Replies, EveryAcceptedReportLeavesOneSelectedTraceLine) {
  deliver({0, 0, 90, 95, 90, 1, 3, 7});
  deliver({0x1F});  // a report ID and no payload
  ASSERT_EQ(f.HistoryListBox.count(), 2);
  EXPECT_EQ(f.HistoryListBox.item(0), "R 00  00 5A 5F 5A 01 03 07 ");
  EXPECT_EQ(f.HistoryListBox.item(1), "R 1F  ");
  EXPECT_EQ(f.HistoryListBox.itemIndex(), 1);
}

TEST_F(Replies, TheTraceKeepsTheNewestThousandLines) {
  for (int i = 0; i < app::kHistoryLimit + 5; ++i) deliver({0, static_cast<uint8_t>(i % 256)});
  ASSERT_EQ(f.HistoryListBox.count(), app::kHistoryLimit);
  EXPECT_EQ(f.HistoryListBox.item(0), "R 00  05 ");
  EXPECT_EQ(f.HistoryListBox.itemIndex(), app::kHistoryLimit - 1);
}

// A faulty device that sends records without end cannot grow the program without end: past the
// bound the oldest line goes, and the user is told once.
TEST_F(Replies, TheStatisticsListKeepsTheNewestLinesAndWarnsOnceWhenFull) {
  std::vector<std::string> warnings;
  platform::setWarningSink([&](const std::string& text) { warnings.push_back(text); });
  const auto record = [](int i) {
    return StatisticsRecord(24, static_cast<uint8_t>(1 + i / 1440 % 12), static_cast<uint8_t>(1 + i / 60 % 24),
                            static_cast<uint8_t>(i / 60 % 24), static_cast<uint8_t>(i % 60));
  };
  for (int i = 0; i < app::kStatisticsLimit + 5; ++i) deliver(record(i));
  platform::setWarningSink({});
  ASSERT_EQ(f.TimeListBox.count(), app::kStatisticsLimit);
  const std::string first = f.TimeListBox.item(0);
  deliver(record(5));  // the sixth record: the oldest one kept
  EXPECT_EQ(f.TimeListBox.item(app::kStatisticsLimit - 1), first);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("10000"), std::string::npos) << warnings[0];
}

TEST_F(Replies, AReportFromAnotherProductIsIgnoredWithoutATrace) {
  // A device the program holds whose product string reads differently by now.
  korvel.product = "HID KORVEL2";
  deliver(Reply(r::SettingsReply, {1, 3, 9}));
  EXPECT_EQ(f.HistoryListBox.count(), 0);
  EXPECT_EQ(f.InPayload[1], 0);
  EXPECT_FALSE(f.CheckBox3.checked());
  EXPECT_EQ(f.Label4.caption(), "Label4");
}

TEST_F(Replies, AShortReportIsTestedAgainstWhatEarlierReportsLeftInInPayload) {
  deliver(Reply(r::SettingsReply, {1, 4, 7}));
  f.CheckBox3.userClick();  // the user clears the beep box
  rig.newFrames();
  deliver({0, 0, 90});  // only payload bytes 0 and 1: bytes 2 to 6 are the earlier reply's
  EXPECT_EQ(f.InPayload[1], 90);
  EXPECT_EQ(f.InPayload[2], 95);
  EXPECT_TRUE(f.CheckBox3.checked());
  EXPECT_EQ(rig.newFrames(), Frames{"BeepOn"});
  EXPECT_EQ(f.HistoryListBox.item(f.HistoryListBox.count() - 1), "R 00  00 5A ");
}

TEST_F(Replies, AnUnknownSignatureChangesOnlyInPayloadAndTheTrace) {
  deliver(Reply({1, 2, 3}, {1, 4, 7}));
  EXPECT_EQ(f.InPayload[4], 1);
  EXPECT_EQ(f.HistoryListBox.count(), 1);
  EXPECT_FALSE(f.CheckBox3.checked());
  EXPECT_EQ(f.TimeListBox.count(), 0);
  EXPECT_TRUE(rig.newFrames().empty());
}

// --- Saving the statistics list -------------------------------------------------------------------

class SaveStatistics : public Replies {
 protected:
  std::filesystem::path dir = rig.process.dir;
  std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void choose(const std::filesystem::path& p) {
    rig.desktop.onSaveDialog = [p](const platform::SaveDialogRequest&) { return p.string(); };
  }
};

TEST_F(SaveStatistics, WritesEveryLineInWindows1251WithCrLfUnderTheNameAsChosen) {
  deliver(StatisticsRecord(24, 3, 5, 7, 9));
  deliver(StatisticsRecord(25, 1, 1, 0, 5));
  deliver(StatisticsRecord(25, 12, 31, 23, 59));
  const std::filesystem::path file = dir / "resets";  // no extension added
  choose(file);
  f.BitBtn3.userClick();
  ASSERT_EQ(rig.desktop.saveDialogs.size(), 1u);
  EXPECT_EQ(rig.desktop.saveDialogs[0].initialName, "*.TXT");
  EXPECT_EQ(rig.desktop.saveDialogs[0].filter, "*.TXT");
  // "г" E3, "март" EC E0 F0 F2, "дата" E4 E0 F2 E0, "ч" F7, "мин" EC E8 ED in Windows-1251.
  const std::string expected =
      "24\xE3./\xEC\xE0\xF0\xF2/5 \xE4\xE0\xF2\xE0 /7 \xF7.9\xEC\xE8\xED.\r\n"
      "25\xE3./\xFF\xED\xE2\xE0\xF0\xFC/1 \xE4\xE0\xF2\xE0 /0 \xF7.5\xEC\xE8\xED.\r\n"
      "25\xE3./\xE4\xE5\xEA\xE0\xE1\xF0\xFC/31 \xE4\xE0\xF2\xE0 /23 \xF7.59\xEC\xE8\xED.\r\n";
  EXPECT_EQ(read(file), expected);
  EXPECT_FALSE(std::filesystem::exists(dir / "resets.TXT"));
  EXPECT_TRUE(rig.desktop.errors.empty());
  EXPECT_EQ(f.TimeListBox.count(), 3);
}

TEST_F(SaveStatistics, AnEmptyListReplacesAnExistingFileByAnEmptyOne) {
  const std::filesystem::path file = dir / "old.TXT";
  std::ofstream(file) << "earlier content\r\n";
  choose(file);
  f.BitBtn3Click();
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
}

TEST_F(SaveStatistics, CancellingTheDialogWritesNothing) {
  deliver(StatisticsRecord(24, 3, 5, 7, 9));
  f.BitBtn3Click();  // the fake dialog cancels
  EXPECT_EQ(rig.desktop.saveDialogs.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  EXPECT_TRUE(rig.desktop.errors.empty());
}

TEST_F(SaveStatistics, AFileThatCannotBeCreatedGivesAnErrorNamingItAndKeepsTheList) {
  deliver(StatisticsRecord(24, 3, 5, 7, 9));
  for (const std::filesystem::path& file : {dir / "no-such-folder" / "a.TXT", dir}) {
    rig.desktop.errors.clear();
    choose(file);
    f.BitBtn3Click();
    ASSERT_EQ(rig.desktop.errors.size(), 1u);
    EXPECT_NE(rig.desktop.errors[0].find("\"" + file.string() + "\""), std::string::npos) << rig.desktop.errors[0];
    EXPECT_EQ(f.TimeListBox.items(), std::vector<std::string>{"24г./март/5 дата /7 ч.9мин."});
  }
}

TEST_F(SaveStatistics, AFullDiskIsReportedAsAnError) {
  // A device that takes no byte: Linux's full device, which Wine also shows on its Z: drive.
#ifdef _WIN32
  const std::string full = "Z:\\dev\\full";
#else
  const std::string full = "/dev/full";
#endif
  // Wine tells no attributes of a device, so it is looked for by opening it.
  if (!std::ofstream(full, std::ios::binary | std::ios::app).is_open()) GTEST_SKIP() << "no " << full;
  deliver(StatisticsRecord(24, 3, 5, 7, 9));
  choose(full);
  f.BitBtn3Click();
  ASSERT_EQ(rig.desktop.errors.size(), 1u);
  EXPECT_NE(rig.desktop.errors[0].find(full), std::string::npos);
}

}  // namespace
}  // namespace linktest
