// The user's regional formats as the clock gives them: the probe list's decimal separator and the
// stored date of the adapter count, from the locale the environment names.
#include <sys/wait.h>
#include <unistd.h>

#include "TempHome.h"
#include "platform/linux/LinuxSystem.h"

namespace linux_test {
namespace {

class LinuxClockTest : public TempHomeTest {
 protected:
  // Compiles ru_RU.UTF-8 into the test's folder and points the C library at it, so the test does
  // not depend on the locales this machine has installed. False when localedef is missing.
  bool useOwnRussianLocale() {
    const std::string target = (root / "ru_RU.UTF-8").string();
    const pid_t pid = fork();
    if (pid == 0) {
      execlp("localedef", "localedef", "-i", "ru_RU", "-f", "UTF-8", target.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
    setEnv("LOCPATH", root.string());
    return std::filesystem::is_directory(target);
  }

  void useOnly(const std::string& category, const std::string& locale) {
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG", "LANGUAGE"}) setEnv(name, std::nullopt);
    setEnv(category, locale);
  }
};

TEST_F(LinuxClockTest, RussianLocaleGivesTheCommaAndTheDottedDate) {
  if (!useOwnRussianLocale()) GTEST_SKIP() << "localedef cannot build ru_RU.UTF-8 here";
  for (const char* category : {"LC_ALL", "LANG"}) {
    useOnly(category, "ru_RU.UTF-8");
    const platform::linux_::LinuxClock clock;
    EXPECT_EQ(clock.decimalSeparator(), ",") << category;
    EXPECT_EQ(clock.shortDate({2024, 12, 21, 10, 30, 0}), "21.12.2024") << category;
  }
}

TEST_F(LinuxClockTest, EachFormatFollowsItsOwnCategory) {
  if (!useOwnRussianLocale()) GTEST_SKIP() << "localedef cannot build ru_RU.UTF-8 here";
  useOnly("LC_NUMERIC", "ru_RU.UTF-8");
  setEnv("LC_TIME", "C");
  const platform::linux_::LinuxClock clock;
  EXPECT_EQ(clock.decimalSeparator(), ",");
  EXPECT_EQ(clock.shortDate({2024, 12, 21, 10, 30, 0}), "12/21/24");
}

// A category the clock does not format with may name a locale this machine lacks.
TEST_F(LinuxClockTest, ALocaleMissingForAnotherCategoryChangesNothing) {
  if (!useOwnRussianLocale()) GTEST_SKIP() << "localedef cannot build ru_RU.UTF-8 here";
  useOnly("LANG", "ru_RU.UTF-8");
  setEnv("LC_PAPER", "xx_NOWHERE.UTF-8");
  const platform::linux_::LinuxClock clock;
  EXPECT_EQ(clock.decimalSeparator(), ",");
  EXPECT_EQ(clock.shortDate({2024, 12, 21, 10, 30, 0}), "21.12.2024");
}

TEST_F(LinuxClockTest, TheCLocaleGivesThePoint) {
  useOnly("LC_ALL", "C");
  EXPECT_EQ(platform::linux_::LinuxClock().decimalSeparator(), ".");
}

}  // namespace
}  // namespace linux_test
