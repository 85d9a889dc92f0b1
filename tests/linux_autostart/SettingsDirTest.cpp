// Where the settings file lives: $XDG_CONFIG_HOME/korvel, else ~/.config/korvel.
#include "platform/linux/LinuxSystem.h"

#include <fstream>

#include "TempHome.h"

namespace linux_test {
namespace {
namespace fs = std::filesystem;

class SettingsDirTest : public TempHomeTest {};

TEST_F(SettingsDirTest, IsMadeInTheConfigFolderOfTheEnvironment) {
  setEnv("XDG_CONFIG_HOME", (root / "xdg").string());
  EXPECT_EQ(platform::linux_::LinuxProcessInfo().settingsDir(), (root / "xdg" / "korvel").string());
  EXPECT_EQ(fs::status(root / "xdg" / "korvel").permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(root / "xdg").permissions(), fs::perms::owner_all);
}

TEST_F(SettingsDirTest, FallsBackToDotConfigInTheHomeFolder) {
  setEnv("HOME", root.string());
  for (const std::optional<std::string>& xdg : {std::optional<std::string>(), std::optional<std::string>(""),
                                                std::optional<std::string>("not/absolute")}) {
    setEnv("XDG_CONFIG_HOME", xdg);
    EXPECT_EQ(platform::linux_::LinuxProcessInfo().settingsDir(), (root / ".config" / "korvel").string());
  }
  EXPECT_TRUE(fs::is_directory(root / ".config" / "korvel"));
}

TEST_F(SettingsDirTest, AFolderThatCannotBeMadeIsStillNamed) {
  std::ofstream(root / "file");
  setEnv("XDG_CONFIG_HOME", (root / "file").string());
  EXPECT_EQ(platform::linux_::LinuxProcessInfo().settingsDir(), (root / "file" / "korvel").string());
}

}  // namespace
}  // namespace linux_test
