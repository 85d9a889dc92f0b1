#include "platform/linux/LinuxSystem.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

namespace platform::linux_ {

namespace {
std::string envOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

// A folder of the user's own, mode 0700; refuses one that belongs to somebody else.
bool ensurePrivateDir(const std::string& dir) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
  return true;
}
}  // namespace

LockFileInstance::LockFileInstance(std::string runtimeDir, std::string userRuntimeRoot)
    : dir_(std::move(runtimeDir)), userRuntimeRoot_(std::move(userRuntimeRoot)) {}

LockFileInstance::~LockFileInstance() {
  if (fd_ >= 0) close(fd_);
}

std::string LockFileInstance::runtimeDirectory(const std::string& userRuntimeRoot) {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && *xdg) return xdg;
  const std::string own = userRuntimeRoot + "/" + std::to_string(getuid());
  struct stat st {};
  if (lstat(own.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid()) return own;
  const std::string fallback = "/tmp/korvel-" + std::to_string(getuid());
  return ensurePrivateDir(fallback) ? fallback : std::string();
}

bool LockFileInstance::isAlreadyRunning() {
  const std::string dir = dir_.empty() ? runtimeDirectory(userRuntimeRoot_) : dir_;
  if (dir.empty()) return false;  // no lock can be taken: run without one
  const std::string path = dir + "/Korvel";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return held;
  }
  fd_ = fd;  // kept open, and so locked, until the process ends
  return false;
}

LinuxClock::LinuxClock() {
  // Only the two categories the clock formats with: the other ten would be a dozen files to open
  // and map at every start (the character tables most of the locale's resident memory), and one of
  // them missing would turn these two to "C" as well.
  constexpr int kCategories = LC_TIME_MASK | LC_NUMERIC_MASK;
  locale_t loc = newlocale(kCategories, "", static_cast<locale_t>(0));
  if (!loc) loc = newlocale(kCategories, "C", static_cast<locale_t>(0));
  locale_ = loc;
}

LinuxClock::~LinuxClock() {
  if (locale_) freelocale(static_cast<locale_t>(locale_));
}

LocalDateTime LinuxClock::now() const {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string LinuxClock::shortDate(const LocalDateTime& t) const {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  char buf[64];
  const size_t n = strftime_l(buf, sizeof buf, "%x", &tm, static_cast<locale_t>(locale_));
  return std::string(buf, n);
}

std::string LinuxClock::decimalSeparator() const {
  const char* radix = nl_langinfo_l(RADIXCHAR, static_cast<locale_t>(locale_));
  return radix && *radix ? std::string(radix) : std::string(".");
}

namespace {
constexpr std::string_view kHeadlessName = "korvel-headless";
constexpr std::string_view kProgramName = "korvel";

std::string sibling(const std::string& path, std::string_view name) {
  const size_t slash = path.find_last_of('/');
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + std::string(name);
}

bool endsWithName(const std::string& path, std::string_view name) {
  return path.size() > name.size() && path.ends_with(name) && path[path.size() - name.size() - 1] == '/';
}
}  // namespace

std::string LinuxProcessInfo::userProgramFor(const std::string& running) {
  if (!endsWithName(running, kHeadlessName)) return running;
  const std::string program = sibling(running, kProgramName);
  return access(program.c_str(), X_OK) == 0 ? program : running;
}

std::string LinuxProcessInfo::executablePath() const { return userProgramFor(executablePathOf("/proc/self/exe")); }

std::vector<std::string> LinuxProcessInfo::strayAutostartPaths() const {
  const std::string program = executablePath();
  if (program.empty() || !endsWithName(program, kProgramName)) return {};
  return {sibling(program, kHeadlessName)};
}

std::string LinuxProcessInfo::executablePathOf(const std::string& exeLink) {
  char buf[PATH_MAX];
  const ssize_t n = readlink(exeLink.c_str(), buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string path(buf, static_cast<size_t>(n));
  // Once the file has been removed or replaced (a package upgrade while the program runs), the
  // kernel adds " (deleted)" to its path. The program still lives at that path: its autostart
  // entry is named after it, and unticking must find that entry.
  constexpr std::string_view kDeleted = " (deleted)";
  struct stat st {};
  if (path.ends_with(kDeleted) && lstat(path.c_str(), &st) != 0) path.resize(path.size() - kDeleted.size());
  return path;
}

std::string LinuxProcessInfo::settingsDir() const {
  const std::string base = configHome();
  if (base.empty()) return {};
  const std::string dir = base + "/korvel";
  makeDirectories(dir);  // a folder that cannot be made shows as a refused write
  return dir;
}

std::string configHome() {
  // A relative $XDG_CONFIG_HOME is not valid and is ignored.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  std::string home = envOr("HOME", "");
  if (home.empty())
    if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir ? pw->pw_dir : "";
  return home.empty() ? std::string() : home + "/.config";
}

bool makeDirectories(const std::string& dir) {
  struct stat st {};
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const size_t slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !makeDirectories(dir.substr(0, slash))) return false;
  return mkdir(dir.c_str(), 0700) == 0 || (errno == EEXIST && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

}  // namespace platform::linux_
