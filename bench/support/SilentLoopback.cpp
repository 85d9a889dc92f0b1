#include "bench/support/SilentLoopback.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace bench {
namespace {

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

std::string failed(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::optional<std::string> enterSilentLoopback() {
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(CLONE_NEWNET) != 0) {
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return failed("unshare(CLONE_NEWNET)");
    // Inside the user namespace the caller is root, as far as its own namespaces go.
    writeFile("/proc/self/setgroups", "deny");
    if (!writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return failed("uid_map");
  }
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return failed("socket");
  ifreq ifr{};
  std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
  const bool up = ioctl(fd, SIOCGIFFLAGS, &ifr) == 0 && ((ifr.ifr_flags |= IFF_UP), ioctl(fd, SIOCSIFFLAGS, &ifr) == 0);
  close(fd);
  if (!up) return failed("bringing lo up");
  if (!writeFile("/proc/sys/net/ipv4/icmp_echo_ignore_all", "1")) return failed("icmp_echo_ignore_all");
  // The program's datagram echo socket, for any user of this namespace.
  writeFile("/proc/sys/net/ipv4/ping_group_range", "0 2147483647");
  return std::nullopt;
}

}  // namespace bench
