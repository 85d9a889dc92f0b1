#include "frontend/qt/DisplayProbe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace frontend::qt {
namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Connects to a Unix socket by path, or in the abstract namespace when `abstract`.
bool answers(const std::string& path, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const size_t offset = abstract ? 1 : 0;
  if (path.empty() || path.size() + offset >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;  // cannot tell: Qt decides
  const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  close(fd);
  return ok;
}

// A local X display (":N", ":N.S", "unix:N") listens on /tmp/.X11-unix/XN, in the abstract
// namespace or as a file; any other form (a host, a launchd path) is not looked at.
bool xDisplayAnswers(const std::string& display) {
  std::string rest;
  if (display.rfind("unix:", 0) == 0)
    rest = display.substr(5);
  else if (display.rfind(':', 0) == 0)
    rest = display.substr(1);
  else
    return true;
  const std::string number = rest.substr(0, rest.find('.'));
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return true;
  const std::string path = "/tmp/.X11-unix/X" + number;
  return answers(path, true) || answers(path, false);
}

// WAYLAND_DISPLAY is a socket's name in $XDG_RUNTIME_DIR, or an absolute path.
bool waylandDisplayAnswers(const std::string& display) {
  if (display.front() == '/') return answers(display, false);
  const std::string runtime = variable("XDG_RUNTIME_DIR");
  return !runtime.empty() && answers(runtime + "/" + display, false);
}

}  // namespace

std::string missingDisplay() {
  if (!variable("QT_QPA_PLATFORM").empty()) return {};
  const std::string x = variable("DISPLAY");
  const std::string wayland = variable("WAYLAND_DISPLAY");
  if (x.empty() && wayland.empty()) return "DISPLAY and WAYLAND_DISPLAY are not set";
  if (!wayland.empty() && waylandDisplayAnswers(wayland)) return {};
  if (!x.empty() && xDisplayAnswers(x)) return {};
  std::string why;
  if (!x.empty()) why = "the X display \"" + x + "\" does not answer";
  if (!wayland.empty()) why += (why.empty() ? "" : ", ") + std::string("the Wayland display \"") + wayland + "\" does not answer";
  return why;
}

}  // namespace frontend::qt
