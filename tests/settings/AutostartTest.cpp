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

// An entry that an earlier version registered for the headless front end goes at the next start,
// whatever the setting says, and at each tick or untick; the program's own entry is untouched.
TEST_F(SettingsTest, AStrayHeadlessEntryIsRemovedAtStartAndByTheTick) {
  const std::string headless = "/opt/korvel/korvel-headless";
  process.stray = {headless};
  for (const bool registered : {false, true}) {
    SCOPED_TRACE(registered ? "setting on" : "setting off");
    autostart.entries = {{headless, headless}};
    writeBytes(iniPath(), std::string("[KV_Win_load]\r\nCheckboxVal=") + (registered ? "1" : "0") + "\r\n");
    app::TMainForm& f = start();
    if (registered)
      EXPECT_EQ(autostart.entries, (std::map<std::string, std::string>{{process.exe, process.exe}}));
    else
      EXPECT_TRUE(autostart.entries.empty());
    autostart.entries[headless] = headless;
    f.CheckBox2.userClick();
    EXPECT_EQ(autostart.entries.count(headless), 0u);
  }
}

}  // namespace
}  // namespace settings_test
