// What start-up makes of the stored values.
#include <optional>

#include "SettingsFixture.h"

namespace settings_test {
namespace {

struct StartCase {
  const char* name;
  std::optional<std::string> file;  // UTF-8 here, stored in Windows-1251; nothing: no file
  bool hide = false, winLoad = false, communication = false, chCard = false, messageCorrect = false;
  int rebootChoice = 0;
  int savedCount = 0;
  std::string savedDate = "отсутствует";
  std::string staticText3 = "Последняя запись отсутствует";
};

std::string section(const std::string& name, const std::string& value) {
  return "[" + name + "]\r\nCheckboxVal=" + value + "\r\n";
}

const StartCase kCases[] = {
    {"NoFile", std::nullopt},
    {"EmptyFile", std::string()},
    {"TwoAndMinusOneAreTrue", section("KV_hide", "2") + section("KV_COMMUNICATION", "-1"), true, false, true},
    {"AbcIsFalse", section("KV_Win_load", "abc") + section("CH_Card", "abc") + section("Message_KV_Correct", "1x")},
    {"EmptyValuesGiveDefaultsButAnEmptyDate",
     section("KV_hide", "") + section("Video_card", "3") + section("Video_card_Date", "") +
         section("CH_RESTART_ACTION_DEFINITION", ""),
     false, false, false, false, false, 0, 3, "", "Последняя запись   карты = 3"},
    {"CountWithoutDate", section("Video_card", "4"), false, false, false, false, false, 0, 4},
    {"RebootChoiceTwelveSelectsNothing", section("CH_RESTART_ACTION_DEFINITION", "12"), false, false, false, false,
     false, -1},
    {"RebootChoiceMinusOneSelectsNothing", section("CH_RESTART_ACTION_DEFINITION", "-1"), false, false, false, false,
     false, -1},
    {"RebootChoiceNine", section("CH_RESTART_ACTION_DEFINITION", "9"), false, false, false, false, false, 9},
    {"EverySetting",
     section("KV_hide", "1") + section("KV_Win_load", "1") + section("KV_COMMUNICATION", "1") +
         section("CH_Card", "1") + section("Message_KV_Correct", "1") + section("CH_RESTART_ACTION_DEFINITION", "3") +
         section("Video_card", "3") + section("Video_card_Date", "21.12.2024"),
     true, true, true, true, true, 3, 3, "21.12.2024", "Последняя запись 21.12.2024  карты = 3"},
    {"CyrillicDate", section("Video_card", "2") + section("Video_card_Date", "21 декабря 2024 г."), false, false,
     false, false, false, 0, 2, "21 декабря 2024 г.", "Последняя запись 21 декабря 2024 г.  карты = 2"},
    {"NamesWithoutRegardToCase", "[kv_HIDE]\r\ncheckboxval=1\r\n[ch_card]\r\nCHECKBOXVAL = 1\r\n", true, false, false,
     true},
    {"UnixLineBreaksAndBlanks", "[Video_card]\n  CheckboxVal =  7  \n\n[KV_COMMUNICATION]\nCheckboxVal=1\n", false,
     false, true, false, false, 0, 7},
    {"CommentedOutKeys", "[KV_hide]\r\n;CheckboxVal=1\r\n#CheckboxVal=1\r\n", false},
    {"OtherKeysAndSectionsAreNotRead", "[KV_hide]\r\nValue=1\r\n[KV_hide2]\r\nCheckboxVal=1\r\n", false},
    {"NumberOutOfRange", section("Video_card", "4294967296") + section("KV_hide", "99999999999"), false},
    {"PlusSign", section("Video_card", "+5"), false, false, false, false, false, 0, 5},
};

class StartupTable : public SettingsTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartupTable, StartUpShowsTheStoredValues) {
  const StartCase& c = GetParam();
  if (c.file) writeBytes(iniPath(), cp1251(*c.file));
  app::TMainForm& f = start();
  EXPECT_EQ(f.CheckBox1.checked(), c.hide);
  EXPECT_EQ(f.CheckBox2.checked(), c.winLoad);
  EXPECT_EQ(f.CheckBox4.checked(), c.communication);
  EXPECT_EQ(f.CheckBox5.checked(), c.chCard);
  EXPECT_EQ(f.CardWatchEnabled, c.chCard);
  EXPECT_EQ(f.CheckBox7.checked(), c.messageCorrect);
  EXPECT_EQ(f.ComboBox3.itemIndex(), c.rebootChoice);
  EXPECT_EQ(f.SavedCardCount, c.savedCount);
  EXPECT_EQ(f.SavedCardDate, c.savedDate);
  EXPECT_EQ(f.StaticText3.caption(), c.staticText3);
  // Hidden in the notification area, or shown with a taskbar button.
  EXPECT_EQ(f.form.visible(), !c.hide);
  EXPECT_EQ(f.application.taskbarButton, !c.hide);
  EXPECT_TRUE(f.JvTrayIcon1.active());
  EXPECT_EQ(f.SettingsPath, iniPath().string());
  EXPECT_TRUE(desktop.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Stored, StartupTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StartCase>& p) { return std::string(p.param.name); });

TEST_F(SettingsTest, RebootChoiceIsSelectedWithoutItsChangeHandler) {
  writeBytes(iniPath(), "[CH_RESTART_ACTION_DEFINITION]\r\nCheckboxVal=4\r\n");
  app::TMainForm& f = start();
  EXPECT_EQ(f.ComboBox3.itemIndex(), 4);
  // A change handler would have stored the choice again; the file is untouched.
  EXPECT_EQ(readBytes(iniPath()), "[CH_RESTART_ACTION_DEFINITION]\r\nCheckboxVal=4\r\n");
}

TEST_F(SettingsTest, NoFileIsCreatedByAStartWithNothingStored) {
  start();
  EXPECT_FALSE(std::filesystem::exists(iniPath()));
}

}  // namespace
}  // namespace settings_test
