#pragma once
// Small Linux services: the session lock, the clock with the user's regional formats, and facts
// about the running process.
#include <string>

#include "platform/Clock.h"
#include "platform/SingleInstance.h"
#include "platform/SystemServices.h"

namespace platform::linux_ {

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
// ~/.config; "" when there is no home folder.
std::string configHome();
// Creates `dir` and every missing folder above it with mode 0700 (the user's own); true when
// `dir` is a folder afterwards.
bool makeDirectories(const std::string& dir);

// A lock file "Korvel" in the user's runtime folder, flocked for the process's life.
class LockFileInstance : public SingleInstance {
 public:
  // `runtimeDir` overrides $XDG_RUNTIME_DIR, `userRuntimeRoot` the folder that holds each user's
  // runtime folder (tests).
  explicit LockFileInstance(std::string runtimeDir = {}, std::string userRuntimeRoot = kUserRuntimeRoot);
  ~LockFileInstance() override;
  bool isAlreadyRunning() override;
  static constexpr const char* kUserRuntimeRoot = "/run/user";
  // The folder used: $XDG_RUNTIME_DIR; when it is unset (cron, some su and sudo shells), the
  // user's runtime folder that logind made (`userRuntimeRoot`/UID, a folder of the user's own),
  // so that such a start meets the lock of the session's instance; else a private per-user folder
  // under /tmp.
  static std::string runtimeDirectory(const std::string& userRuntimeRoot = kUserRuntimeRoot);

 private:
  std::string dir_;
  std::string userRuntimeRoot_;
  int fd_ = -1;
};

class LinuxClock : public Clock {
 public:
  LinuxClock();
  ~LinuxClock() override;
  LocalDateTime now() const override;
  std::string shortDate(const LocalDateTime& t) const override;
  std::string decimalSeparator() const override;

 private:
  void* locale_ = nullptr;  // the user's locale (locale_t), without touching the global one
};

class LinuxProcessInfo : public ProcessInfo {
 public:
  std::string executablePath() const override;
  // The executable that the link `exeLink` (/proc/<pid>/exe) names: the path the program was
  // started from, also after that file has been replaced or removed; "" when it cannot be read.
  static std::string executablePathOf(const std::string& exeLink);
  // $XDG_CONFIG_HOME/korvel, else ~/.config/korvel; created when missing.
  std::string settingsDir() const override;
};

}  // namespace platform::linux_
