// The program in its default settings (no shutdown notice, no reboot asked for) needs no system
// bus, and so no libsystemd in its memory: the library is loaded only when the delay lock is
// first wanted. This program uses no sd-bus itself and is linked as needed, so what its memory
// maps shows is what the code under test loaded.
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/linux/EpollEventLoop.h"
#include "platform/linux/LinuxSessionEnd.h"
#include "platform/linux/LogindReboot.h"

namespace {

bool libsystemdMapped() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("libsystemd.so") != std::string::npos) return true;
  return false;
}

bool canMakeMountNamespace() {
  const pid_t child = fork();
  if (child == 0) _exit(unshare(CLONE_NEWNS) == 0 ? 0 : 1);
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

[[noreturn]] void fail(const char* why) {
  std::fprintf(stderr, "%s\n", why);
  std::exit(1);
}

// In a child of its own: the maps are those of a fresh process.
TEST(LazyBusDeathTest, LibsystemdIsLoadedOnlyOnceTheDelayLockIsWanted) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::linux_::EpollEventLoop loop;
        platform::linux_::LogindReboot reboot(loop);
        platform::linux_::LinuxSessionEnd sessionEnd(loop);
        int ends = 0;
        sessionEnd.start([&](const platform::EndNotice&) { ++ends; });
        sessionEnd.holdShutdownDelay(false);
        raise(SIGTERM);
        for (int i = 0; i < 500 && ends == 0; ++i) loop.processEventsFor(10);
        if (ends != 1) fail("the signal was not announced");
        if (libsystemdMapped()) fail("libsystemd loaded while nothing needs the bus");
        // No bus at the address the test gives: said, and the program goes on.
        sessionEnd.holdShutdownDelay(true);
        loop.processEventsFor(20);
        if (!libsystemdMapped()) fail("libsystemd not loaded for the delay lock");
        if (sessionEnd.busOpen() || sessionEnd.holdingShutdownDelay()) fail("a lock without a bus");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "no system bus");
}

// A machine without libsystemd (a minimal image): the delay lock is said to be impossible, and the
// signals still end the program. The library is hidden from the child by an empty file mounted
// over it in a mount namespace of the child's own.
TEST(LazyBusDeathTest, WithoutLibsystemdTheLockIsSaidImpossibleAndSignalsStillWork) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  char library[PATH_MAX];
  if (!realpath(KORVEL_TEST_LIBSYSTEMD, library)) GTEST_SKIP() << "no " << KORVEL_TEST_LIBSYSTEMD;
  if (!canMakeMountNamespace()) GTEST_SKIP() << "no mount namespace can be made here";
  EXPECT_EXIT(
      {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("/dev/null", library, nullptr, MS_BIND, nullptr) != 0)
          fail("cannot hide the library");
        platform::linux_::EpollEventLoop loop;
        platform::linux_::LinuxSessionEnd sessionEnd(loop);
        int ends = 0;
        sessionEnd.start([&](const platform::EndNotice&) { ++ends; });
        sessionEnd.holdShutdownDelay(true);
        loop.processEventsFor(20);
        if (libsystemdMapped() || sessionEnd.busOpen() || sessionEnd.holdingShutdownDelay())
          fail("a bus without the library");
        raise(SIGTERM);
        for (int i = 0; i < 500 && ends == 0; ++i) loop.processEventsFor(10);
        if (ends != 1) fail("the signal was not announced");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "no system bus \\(libsystemd.so.0 cannot be loaded\\)");
}

}  // namespace
