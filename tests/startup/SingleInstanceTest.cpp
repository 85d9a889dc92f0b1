// One instance per user session: a lock file held by a real second process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/linux/LinuxSystem.h"

namespace {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/korvel-lock-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
};

// A child process that takes the lock in `dir`, reports through a pipe, and holds it until the
// parent closes its end.
struct LockHolder {
  pid_t pid = -1;
  int release = -1;
  bool gotLock = false;

  explicit LockHolder(const std::string& dir) {
    int ready[2], hold[2];
    if (pipe(ready) != 0 || pipe(hold) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(ready[0]);
      close(hold[1]);
      platform::linux_::LockFileInstance instance(dir);
      const char answer = instance.isAlreadyRunning() ? 'R' : 'L';
      if (write(ready[1], &answer, 1) != 1) _exit(2);
      char c;
      while (read(hold[0], &c, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(hold[0]);
    release = hold[1];
    char answer = 0;
    if (read(ready[0], &answer, 1) == 1) gotLock = answer == 'L';
    close(ready[0]);
  }
  int finish() {
    close(release);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST(SingleInstance, SecondProcessInTheSameSessionIsRefusedAndTheFirstKeepsRunning) {
  TempDir runtime;
  LockHolder first(runtime.path);
  ASSERT_TRUE(first.gotLock);
  {
    platform::linux_::LockFileInstance second(runtime.path);
    EXPECT_TRUE(second.isAlreadyRunning());
  }
  LockHolder third(runtime.path);  // a refused start changed nothing for the first
  EXPECT_FALSE(third.gotLock);
  EXPECT_EQ(third.finish(), 0);
  EXPECT_EQ(first.finish(), 0);
}

TEST(SingleInstance, LockInAnotherUsersRuntimeFolderDoesNotRefuse) {
  TempDir otherUser, thisUser;
  LockHolder other(otherUser.path);
  ASSERT_TRUE(other.gotLock);
  platform::linux_::LockFileInstance mine(thisUser.path);
  EXPECT_FALSE(mine.isAlreadyRunning());
  other.finish();
}

TEST(SingleInstance, LockEndsWithTheProcess) {
  TempDir runtime;
  LockHolder first(runtime.path);
  ASSERT_TRUE(first.gotLock);
  first.finish();
  platform::linux_::LockFileInstance next(runtime.path);
  EXPECT_FALSE(next.isAlreadyRunning());
}

TEST(SingleInstance, RuntimeFolderComesFromTheEnvironmentWithAPrivateFallback) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string keep = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
  EXPECT_EQ(platform::linux_::LockFileInstance::runtimeDirectory(), "/run/user/4242");
  unsetenv("XDG_RUNTIME_DIR");
  const std::string fallback = platform::linux_::LockFileInstance::runtimeDirectory("/nonexistent/run/user");
  EXPECT_EQ(fallback, "/tmp/korvel-" + std::to_string(getuid()));
  EXPECT_EQ(fs::status(fallback).permissions() & fs::perms::all, fs::perms::owner_all);
  if (saved) setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
}

// Started without XDG_RUNTIME_DIR (cron, some su and sudo shells), the program still meets the
// lock of the instance that the user's session started, in the user's runtime folder; a folder
// there that is not the user's own is not used.
TEST(SingleInstance, WithoutTheEnvironmentTheUsersRuntimeFolderHoldsTheLock) {
  TempDir root;
  const fs::path own = root.path / std::to_string(getuid());
  fs::create_directory(own);
  LockHolder session(own.string());
  ASSERT_TRUE(session.gotLock);

  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string keep = saved ? saved : "";
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(platform::linux_::LockFileInstance::runtimeDirectory(root.path.string()), own.string());
  platform::linux_::LockFileInstance second({}, root.path.string());
  EXPECT_TRUE(second.isAlreadyRunning());
  if (getuid() == 0 && chown(own.c_str(), 4242, 4242) == 0) {
    EXPECT_EQ(platform::linux_::LockFileInstance::runtimeDirectory(root.path.string()),
              "/tmp/korvel-" + std::to_string(getuid()));
  }
  if (saved) setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
  EXPECT_EQ(session.finish(), 0);
}

}  // namespace
