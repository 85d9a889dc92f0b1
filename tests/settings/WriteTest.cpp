// Each handler's write, byte for byte, and what a restart reads back.
#include <functional>

#include "SettingsFixture.h"

namespace settings_test {
namespace {
namespace fs = std::filesystem;

// A file with more than the program's settings in it: a comment, a section of somebody else's
// with Windows-1251 text, a key the program does not know, a line that is neither key nor
// section, a section without its key, and a key spelt in other letter case.
const std::string kOriginal =
    "; Korvel\r\n"
    "[Other]\r\n"
    "name=Значение\r\n"
    "\r\n"
    "[KV_hide]\r\n"
    "CheckboxVal=0\r\n"
    "Extra=keep\r\n"
    "\r\n"
    "just some words\r\n"
    "[KV_COMMUNICATION]\r\n"
    "\r\n"
    "[Message_KV_Correct]\r\n"
    "; the key follows\r\n"
    "checkboxval = 0\r\n";

struct WriteCase {
  const char* name;
  std::function<void(app::TMainForm&)> act;
  std::string before, after;  // the one change to the file (UTF-8 here)
  std::function<void(app::TMainForm&)> readBack;
};

std::string replaced(const std::string& text, const std::string& before, const std::string& after) {
  const size_t at = text.find(before);
  EXPECT_NE(at, std::string::npos) << before;
  std::string out = text;
  if (at != std::string::npos) out.replace(at, before.size(), after);
  return out;
}

const WriteCase kWrites[] = {
    {"CheckBox1RewritesItsLine", [](app::TMainForm& f) { f.CheckBox1.userClick(); },
     "[KV_hide]\r\nCheckboxVal=0\r\n", "[KV_hide]\r\nCheckboxVal=1\r\n",
     [](app::TMainForm& f) { EXPECT_TRUE(f.CheckBox1.checked()); }},
    {"CheckBox2AppendsItsSection", [](app::TMainForm& f) { f.CheckBox2.userClick(); },
     "checkboxval = 0\r\n", "checkboxval = 0\r\n[KV_Win_load]\r\nCheckboxVal=1\r\n",
     [](app::TMainForm& f) { EXPECT_TRUE(f.CheckBox2.checked()); }},
    {"CheckBox4AddsTheKeyToItsSection", [](app::TMainForm& f) { f.CheckBox4.userClick(); },
     "[KV_COMMUNICATION]\r\n\r\n", "[KV_COMMUNICATION]\r\nCheckboxVal=1\r\n\r\n",
     [](app::TMainForm& f) { EXPECT_TRUE(f.CheckBox4.checked()); }},
    {"CheckBox7RewritesAKeyInOtherCase", [](app::TMainForm& f) { f.CheckBox7.userClick(); },
     "checkboxval = 0\r\n", "CheckboxVal=1\r\n", [](app::TMainForm& f) { EXPECT_TRUE(f.CheckBox7.checked()); }},
    {"TwoKeysInOneWrite",
     [](app::TMainForm& f) {
       EXPECT_TRUE(f.WriteSettings({{"Video_card", "3"}, {"Video_card_Date", "21 декабря 2024 г."}}));
     },
     "checkboxval = 0\r\n",
     "checkboxval = 0\r\n[Video_card]\r\nCheckboxVal=3\r\n[Video_card_Date]\r\nCheckboxVal=21 декабря 2024 г.\r\n",
     [](app::TMainForm& f) {
       EXPECT_EQ(f.SavedCardCount, 3);
       EXPECT_EQ(f.SavedCardDate, "21 декабря 2024 г.");
     }},
    {"CheckBox5", [](app::TMainForm& f) { f.CheckBox5.userClick(); }, "checkboxval = 0\r\n",
     "checkboxval = 0\r\n[CH_Card]\r\nCheckboxVal=1\r\n",
     [](app::TMainForm& f) {
       EXPECT_TRUE(f.CheckBox5.checked());
       EXPECT_TRUE(f.CardWatchEnabled);
     }},
    {"ComboBox3PickedByTheUser", [](app::TMainForm& f) { f.ComboBox3.userSelect(7); }, "checkboxval = 0\r\n",
     "checkboxval = 0\r\n[CH_RESTART_ACTION_DEFINITION]\r\nCheckboxVal=7\r\n",
     [](app::TMainForm& f) { EXPECT_EQ(f.ComboBox3.itemIndex(), 7); }},
    {"BitBtn5StoresCountAndDate",
     [](app::TMainForm& f) {
       f.CurrentCardCount = 3;
       f.BitBtn5.setEnabled(true);
       f.BitBtn5.userClick();
     },
     "checkboxval = 0\r\n",
     "checkboxval = 0\r\n[Video_card]\r\nCheckboxVal=3\r\n[Video_card_Date]\r\nCheckboxVal=21.12.2024\r\n",
     [](app::TMainForm& f) {
       EXPECT_EQ(f.SavedCardCount, 3);
       EXPECT_EQ(f.StaticText3.caption(), "Последняя запись 21.12.2024  карты = 3");
     }},
    {"AnInteger", [](app::TMainForm& f) { EXPECT_TRUE(f.WriteSetting("CH_RESTART_ACTION_DEFINITION", "7")); },
     "checkboxval = 0\r\n", "checkboxval = 0\r\n[CH_RESTART_ACTION_DEFINITION]\r\nCheckboxVal=7\r\n",
     [](app::TMainForm& f) { EXPECT_EQ(f.ComboBox3.itemIndex(), 7); }},
};

class HandlerWrites : public SettingsTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(HandlerWrites, ChangeOnlyTheirOwnLineAndSurviveARestart) {
  const WriteCase& c = GetParam();
  writeBytes(iniPath(), cp1251(kOriginal));
  GetParam().act(start());
  EXPECT_EQ(readBytes(iniPath()), cp1251(replaced(kOriginal, c.before, c.after)));
  EXPECT_TRUE(desktop.errors.empty());
  c.readBack(start());
}

INSTANTIATE_TEST_SUITE_P(Settings, HandlerWrites, ::testing::ValuesIn(kWrites),
                         [](const ::testing::TestParamInfo<WriteCase>& p) { return std::string(p.param.name); });

TEST_F(SettingsTest, FirstWriteCreatesAWindowsFile) {
  app::TMainForm& f = start();
  f.CheckBox1.userClick();
  EXPECT_EQ(readBytes(iniPath()), "[KV_hide]\r\nCheckboxVal=1\r\n");
  f.CheckBox4.userClick();
  f.CheckBox1.userClick();
  EXPECT_EQ(readBytes(iniPath()), "[KV_hide]\r\nCheckboxVal=0\r\n[KV_COMMUNICATION]\r\nCheckboxVal=1\r\n");
}

TEST_F(SettingsTest, WritesKeepTheFilesLineBreaks) {
  writeBytes(iniPath(), "[KV_hide]\nCheckboxVal=0");  // no line break at the end
  app::TMainForm& f = start();
  f.CheckBox1.userClick();
  EXPECT_EQ(readBytes(iniPath()), "[KV_hide]\nCheckboxVal=1");
  f.CheckBox7.userClick();
  EXPECT_EQ(readBytes(iniPath()), "[KV_hide]\nCheckboxVal=1\n[Message_KV_Correct]\nCheckboxVal=1\n");
}

TEST_F(SettingsTest, AKeyMissingAtTheEndOfItsSectionIsAddedThere) {
  writeBytes(iniPath(), "[KV_COMMUNICATION]\r\nOther=1");
  start().CheckBox4.userClick();
  EXPECT_EQ(readBytes(iniPath()), "[KV_COMMUNICATION]\r\nOther=1\r\nCheckboxVal=1");
}

TEST_F(SettingsTest, AFileChangedByOthersWhileRunningKeepsTheirChanges) {
  app::TMainForm& f = start();
  writeBytes(iniPath(), "[Theirs]\r\nx=1\r\n");
  f.CheckBox1.userClick();
  EXPECT_EQ(readBytes(iniPath()), "[Theirs]\r\nx=1\r\n[KV_hide]\r\nCheckboxVal=1\r\n");
}

// The settings folder is asked for on every write, so a folder that is removed while the
// program runs is made again.
TEST_F(SettingsTest, EveryWriteAsksForTheFolderAgain) {
  app::TMainForm& f = start();
  process.dir = (root / "moved").string();
  fs::create_directories(process.dir);
  f.CheckBox1.userClick();
  EXPECT_EQ(f.SettingsPath, iniPath().string());
  EXPECT_TRUE(fs::exists(iniPath()));
}

}  // namespace
}  // namespace settings_test
