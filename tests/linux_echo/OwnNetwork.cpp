#include "OwnNetwork.h"

#include <linux/capability.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace echo_test {
namespace {

std::string writeSysctl(const std::string& path, const std::string& value) {
  std::ofstream out(path);
  out << value;
  out.close();
  return out ? std::string() : "cannot write " + path;
}

std::string loopbackUp() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::string("socket: ") + std::strerror(errno);
  ifreq ifr{};
  std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
  std::string why;
  if (ioctl(fd, SIOCGIFFLAGS, &ifr) != 0) {
    why = std::string("SIOCGIFFLAGS: ") + std::strerror(errno);
  } else {
    ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP);
    if (ioctl(fd, SIOCSIFFLAGS, &ifr) != 0) why = std::string("SIOCSIFFLAGS: ") + std::strerror(errno);
  }
  ::close(fd);
  return why;
}

// Capabilities belong to the thread: this one alone loses CAP_NET_RAW.
std::string dropRawSockets() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return std::string("capget: ") + std::strerror(errno);
  data[0].effective &= ~(1u << CAP_NET_RAW);
  data[0].permitted &= ~(1u << CAP_NET_RAW);
  if (syscall(SYS_capset, &header, data) != 0) return std::string("capset: ") + std::strerror(errno);
  return {};
}

// /etc/resolv.conf with the given text, seen by this thread and the threads it starts alone.
std::string ownResolvConf(const std::string& text) {
  if (unshare(CLONE_NEWNS) != 0) return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("making the mounts private: ") + std::strerror(errno);
  char path[] = "/tmp/korvel-resolv-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return std::string("mkstemp: ") + std::strerror(errno);
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  std::string why;
  if (!written)
    why = "cannot write the resolver's configuration";
  else if (mount(path, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
    why = std::string("binding /etc/resolv.conf: ") + std::strerror(errno);
  unlink(path);  // the bind mount keeps the file as long as the namespace lives
  return why;
}

std::string enter(const OwnNetwork& setup) {
  if (geteuid() != 0) return "needs root to make a network namespace";
  if (unshare(CLONE_NEWNET) != 0) return std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
  if (std::string why = loopbackUp(); !why.empty()) return why;
  if (setup.ignoreEchoes) {
    if (std::string why = writeSysctl("/proc/sys/net/ipv4/icmp_echo_ignore_all", "1"); !why.empty()) return why;
  }
  if (setup.admitPingSockets) {
    if (std::string why = writeSysctl("/proc/sys/net/ipv4/ping_group_range", "0 2147483647"); !why.empty())
      return why;
  }
  if (!setup.resolvConf.empty()) {
    if (std::string why = ownResolvConf(setup.resolvConf); !why.empty()) return why;
  }
  if (setup.withoutRawSockets) return dropRawSockets();
  return {};
}

}  // namespace

std::string runInOwnNetwork(const OwnNetwork& setup, const std::function<void()>& body) {
  std::string why;
  std::thread([&] {
    why = enter(setup);
    if (why.empty()) body();
  }).join();
  return why;
}

}  // namespace echo_test
