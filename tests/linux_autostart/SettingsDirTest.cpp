// Where the settings file lives: $XDG_CONFIG_HOME/korvel, else ~/.config/korvel.
#include "platform/linux/LinuxSystem.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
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

// The executable's path names the autostart entry. A program whose file a package upgrade has
// replaced, or that has been removed, still gives the path it was started from.
TEST_F(SettingsDirTest, TheExecutablePathOutlivesItsFile) {
  const fs::path exe = root / "korvel";
  std::error_code ec;
  if (!fs::copy_file("/bin/sleep", exe, ec)) GTEST_SKIP() << "no /bin/sleep to run as the program";
  const pid_t pid = fork();
  if (pid == 0) {
    execl(exe.c_str(), exe.c_str(), "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  using platform::linux_::LinuxProcessInfo;
  for (int i = 0; i < 500 && LinuxProcessInfo::executablePathOf(link) != exe.string(); ++i) usleep(2000);
  EXPECT_EQ(LinuxProcessInfo::executablePathOf(link), exe.string());
  fs::remove(exe);
  EXPECT_EQ(LinuxProcessInfo::executablePathOf(link), exe.string()) << "removed";
  std::ofstream(exe) << "the upgraded program";
  EXPECT_EQ(LinuxProcessInfo::executablePathOf(link), exe.string()) << "replaced";
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(LinuxProcessInfo::executablePathOf("/proc/self/no-such-link"), "");
}

}  // namespace
}  // namespace linux_test
