// What a settings write keeps of a POSIX file: its mode, and a link standing for it.
#include "../SettingsFixture.h"

namespace settings_test {
namespace {
namespace fs = std::filesystem;

TEST_F(SettingsTest, AWriteKeepsTheFilesPermissions) {
  writeBytes(iniPath(), "");
  fs::permissions(iniPath(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  start().CheckBox1.userClick();
  EXPECT_EQ(fs::status(iniPath()).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(process.dir), fs::directory_iterator()), 1);
}

TEST_F(SettingsTest, ALinkedSettingsFileStaysALink) {
  const fs::path real = root / "dotfiles-KV.ini";
  writeBytes(real, "[KV_hide]\r\nCheckboxVal=0\r\n");
  fs::create_symlink(real, iniPath());
  start().CheckBox1.userClick();
  EXPECT_TRUE(fs::is_symlink(iniPath()));
  EXPECT_EQ(readBytes(real), "[KV_hide]\r\nCheckboxVal=1\r\n");
}

}  // namespace
}  // namespace settings_test
