#include "platform/linux/FlockHolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

namespace platform::linux_ {
namespace {

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

template <typename T>
std::optional<T> number(std::string_view text, int base = 10) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "MAJOR:MINOR:INODE", the first two in hex, as the kernel prints a lock's file.
bool namesFile(std::string_view id, dev_t dev, ino_t ino) {
  const size_t first = id.find(':');
  const size_t second = first == std::string_view::npos ? first : id.find(':', first + 1);
  if (second == std::string_view::npos) return false;
  const auto maj = number<unsigned>(id.substr(0, first), 16);
  const auto min = number<unsigned>(id.substr(first + 1, second - first - 1), 16);
  const auto inode = number<unsigned long long>(id.substr(second + 1));
  return maj && min && inode && *maj == major(dev) && *min == minor(dev) && *inode == ino;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<std::string> userName(uid_t uid) {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
    return std::string(found->pw_name);
  return std::nullopt;
}

}  // namespace

std::optional<long> flockHolderPid(std::string_view locks, dev_t dev, ino_t ino) {
  while (!locks.empty()) {
    const size_t end = locks.find('\n');
    const std::string_view line = locks.substr(0, end);
    locks = end == std::string_view::npos ? std::string_view{} : locks.substr(end + 1);
    // "1: FLOCK  ADVISORY  WRITE 1234 00:05:517 0 EOF"; a waiter's line has "->" after the
    // number and holds nothing. POSIX and OFD locks do not keep a flock() out.
    const std::vector<std::string_view> w = words(line);
    if (w.size() < 6 || w[1] != "FLOCK" || !namesFile(w[5], dev, ino)) continue;
    if (const auto pid = number<long>(w[4]); pid && *pid > 0) return pid;
  }
  return std::nullopt;
}

std::optional<uid_t> realUidFromStatus(std::string_view status) {
  while (!status.empty()) {
    const size_t end = status.find('\n');
    const std::string_view line = status.substr(0, end);
    status = end == std::string_view::npos ? std::string_view{} : status.substr(end + 1);
    const std::vector<std::string_view> w = words(line);
    if (w.size() >= 2 && w[0] == "Uid:") return number<uid_t>(w[1]);
  }
  return std::nullopt;
}

HidHolder flockHolderOf(int fd, const std::string& procRoot) {
  HidHolder holder;
  struct stat st {};
  if (fstat(fd, &st) != 0) return holder;
  holder.pid = flockHolderPid(readAll(procRoot + "/locks"), st.st_dev, st.st_ino);
  if (!holder.pid) return holder;
  if (const auto uid = realUidFromStatus(readAll(procRoot + "/" + std::to_string(*holder.pid) + "/status")))
    holder.user = userName(*uid).value_or(std::to_string(*uid));
  return holder;
}

}  // namespace platform::linux_
