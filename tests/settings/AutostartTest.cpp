// Start with the desktop session: registered under the executable's path, cut to 255 characters.
#include "SettingsFixture.h"

namespace settings_test {
namespace {

TEST_F(SettingsTest, TickingRegistersAndUntickingRemovesTheCurrentPath) {
  app::TMainForm& f = start();
  f.CheckBox2.userClick();
  EXPECT_EQ(autostart.entries, (std::map<std::string, std::string>{{process.exe, process.exe}}));
  EXPECT_EQ(readBytes(iniPath()), "[KV_Win_load]\r\nCheckboxVal=1\r\n");
  f.CheckBox2.userClick();
  EXPECT_TRUE(autostart.entries.empty());
  EXPECT_EQ(readBytes(iniPath()), "[KV_Win_load]\r\nCheckboxVal=0\r\n");
}

TEST_F(SettingsTest, APathLongerThan255CharactersNamesTheEntryByItsFirst255) {
  // Cyrillic letters are two bytes each: the cut counts characters.
  process.exe = "/opt/" + std::string(200, 'k') + "/" + [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += "п";
    return s;
  }() + "/korvel";
  const std::string name = process.exe.substr(0, 5 + 200 + 1 + 49 * 2);  // 255 characters
  app::TMainForm& f = start();
  f.CheckBox2.userClick();
  EXPECT_EQ(autostart.entries, (std::map<std::string, std::string>{{name, process.exe}}));
  f.CheckBox2.userClick();
  EXPECT_TRUE(autostart.entries.empty());
}

// Every boolean stored as true runs its handler at start-up and stores itself again (a 2 comes
// back as 1), and a stored "KV_Win_load" registers the current executable again.
TEST_F(SettingsTest, StartUpStoresEveryTrueSettingAgainAndRegistersAgain) {
  writeBytes(iniPath(),
             "[KV_hide]\r\nCheckboxVal=2\r\n[KV_Win_load]\r\nCheckboxVal=-1\r\n[KV_COMMUNICATION]\r\nCheckboxVal=1\r\n"
             "[Message_KV_Correct]\r\nCheckboxVal=7\r\n[Video_card]\r\nCheckboxVal=2\r\n");
  start();
  EXPECT_EQ(autostart.calls, 1);
  EXPECT_EQ(autostart.entries, (std::map<std::string, std::string>{{process.exe, process.exe}}));
  EXPECT_EQ(readBytes(iniPath()),
            "[KV_hide]\r\nCheckboxVal=1\r\n[KV_Win_load]\r\nCheckboxVal=1\r\n[KV_COMMUNICATION]\r\nCheckboxVal=1\r\n"
            "[Message_KV_Correct]\r\nCheckboxVal=1\r\n[Video_card]\r\nCheckboxVal=2\r\n");
}

TEST_F(SettingsTest, NothingIsRegisteredAtStartUpWithoutTheSetting) {
  writeBytes(iniPath(), "[KV_Win_load]\r\nCheckboxVal=0\r\n");
  start();
  EXPECT_EQ(autostart.calls, 0);
}

TEST_F(SettingsTest, AMovedExecutableRegistersAnewAndUntickingRemovesOnlyItsOwnEntry) {
  process.exe = "/opt/korvel/korvel";
  start().CheckBox2.userClick();
  process.exe = "/home/user/bin/korvel";
  app::TMainForm& moved = start();
  EXPECT_TRUE(moved.CheckBox2.checked());
  EXPECT_EQ(autostart.entries, (std::map<std::string, std::string>{{"/opt/korvel/korvel", "/opt/korvel/korvel"},
                                                                    {"/home/user/bin/korvel", "/home/user/bin/korvel"}}));
  moved.CheckBox2.userClick();
  EXPECT_EQ(autostart.entries, (std::map<std::string, std::string>{{"/opt/korvel/korvel", "/opt/korvel/korvel"}}));
}

}  // namespace
}  // namespace settings_test
