#include "platform/linux/XdgAutostart.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/linux/LinuxSystem.h"

namespace platform::linux_ {

namespace {

bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes `path` whole or not at all: a new file beside it, flushed, renamed over it.
void replaceFile(const std::string& dir, const std::string& name, const std::string& text) {
  const std::string path = dir + "/" + name;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string temp = dir + "/." + name + "." + std::to_string(getpid()) + "." + std::to_string(attempt);
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return;
    }
    const bool ok = writeAll(fd, text) && fsync(fd) == 0;
    if (close(fd) == 0 && ok && rename(temp.c_str(), path.c_str()) == 0) return;
    unlink(temp.c_str());
    return;
  }
}

}  // namespace

XdgAutostart::XdgAutostart(std::string configHome) : configHome_(std::move(configHome)) {}

std::string XdgAutostart::entryFileName(const std::string& name) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : name) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::string("korvel-") + hex + ".desktop";
}

std::string XdgAutostart::execValue(const std::string& path) {
  // The program is one quoted argument: inside the quotes ", `, $ and \ take a backslash, and a
  // literal % is written %%. The value is then a string of the key file, whose own escapes keep
  // line breaks and backslashes from ending or bending the line.
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\')
      quoted += '\\';
    else if (c == '%')
      quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (char c : quoted) {
    switch (c) {
      case '\\': value += "\\\\"; break;
      case '\n': value += "\\n"; break;
      case '\r': value += "\\r"; break;
      case '\t': value += "\\t"; break;
      default: value += c;
    }
  }
  return value;
}

std::string XdgAutostart::entryText(const std::string& command) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Korvel\n"
         "Exec=" + execValue(command) + "\n"
         "Terminal=false\n";
}

void XdgAutostart::setAutostart(const std::string& name, bool add, const std::string& command) {
  const std::string home = configHome_.empty() ? configHome() : configHome_;
  if (home.empty()) return;
  const std::string dir = home + "/autostart";
  if (add) {
    // Without the executable's path there is nothing to start.
    if (!command.empty() && makeDirectories(dir)) replaceFile(dir, entryFileName(name), entryText(command));
  } else {
    unlink((dir + "/" + entryFileName(name)).c_str());
  }
}

}  // namespace platform::linux_
