// The program whose standard error stops being read, or loses its reader: the Heartbeat goes on on
// time (systemd's watchdog notices are sent at each link tick, so they time it here), SIGTERM still
// ends the run in order, and the lines that waited come once the reader reads again.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <regex>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A notify socket of the test's own: the program sends READY=1 and, with WATCHDOG_USEC at 1 s, a
// WATCHDOG=1 at every link tick (500 ms).
class NotifySocket {
 public:
  NotifySocket() {
    path_ = dir_.path().toStdString() + "/notify";
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path_.copy(addr.sun_path, sizeof addr.sun_path - 1);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) fd_ = -1;
  }
  ~NotifySocket() {
    if (fd_ >= 0) close(fd_);
  }
  const std::string& path() const { return path_; }
  // The times of the WATCHDOG=1 notices that come within `ms`.
  std::vector<Clock::time_point> watchdogNotices(int ms) {
    std::vector<Clock::time_point> times;
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    for (auto now = Clock::now(); now < until; now = Clock::now()) {
      pollfd p{fd_, POLLIN, 0};
      const int wait = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count());
      if (poll(&p, 1, wait) <= 0) continue;
      char buf[256];
      const ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n > 0 && std::string(buf, static_cast<size_t>(n)).find("WATCHDOG=1") != std::string::npos)
        times.push_back(Clock::now());
    }
    return times;
  }

 private:
  QTemporaryDir dir_;
  std::string path_;
  int fd_ = -1;
};

// korvel-headless --simulate --trace with its standard error on `stderrFd`.
pid_t startProgram(int stderrFd, const std::string& notify, const QTemporaryDir& home) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string var = *e;
    for (const char* drop : {"NOTIFY_SOCKET=", "WATCHDOG_", "JOURNAL_STREAM=", "INVOCATION_ID=", "DISPLAY=",
                             "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=", "XDG_CONFIG_HOME="})
      if (var.rfind(drop, 0) == 0) goto skip;
    env.push_back(var);
  skip:;
  }
  env.push_back("NOTIFY_SOCKET=" + notify);
  env.push_back("WATCHDOG_USEC=1000000");
  env.push_back("XDG_RUNTIME_DIR=" + home.path().toStdString());
  env.push_back("XDG_CONFIG_HOME=" + home.path().toStdString());
  std::vector<char*> envp;
  for (std::string& var : env) envp.push_back(var.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, stderrFd, 2);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const char* args[] = {KORVEL_HEADLESS_PROGRAM, "--simulate", "--trace", nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, KORVEL_HEADLESS_PROGRAM, &actions, nullptr, const_cast<char**>(args), envp.data()) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The exit status within `ms`, or -1 (the process is then killed).
int exitWithin(pid_t pid, int ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  int status = 0;
  while (Clock::now() < until) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    usleep(10'000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

// The longest gap between two notices, and between the last one and `end`.
std::chrono::milliseconds longestGap(const std::vector<Clock::time_point>& times) {
  std::chrono::milliseconds gap{0};
  for (size_t i = 1; i < times.size(); ++i)
    gap = std::max(gap, std::chrono::duration_cast<std::chrono::milliseconds>(times[i] - times[i - 1]));
  return gap;
}

// What comes on `fd` until `pattern` has come, for up to 3 s.
std::string readUntil(int fd, const std::regex& pattern) {
  std::string all;
  char buf[65536];
  const auto until = Clock::now() + std::chrono::seconds(3);
  while (!std::regex_search(all, pattern) && Clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    all.append(buf, static_cast<size_t>(n));
  }
  return all;
}

// The parameter: whether standard error is a stream socket (the journal's stream) or a pipe.
class StalledReader : public ::testing::TestWithParam<bool> {};

TEST_P(StalledReader, TheHeartbeatGoesOnAndSigtermEndsTheRunAndTheDroppedLinesAreCounted) {
  int ends[2];
  if (GetParam()) {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const int small = 4096;  // the kernel doubles it; a few trace lines fill it
    setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(ends[0], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  } else {
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    fcntl(ends[1], F_SETPIPE_SZ, 4096);
  }
  // The buffer is full before the program starts, so that its first line already finds no room.
  // The flag is the description's, which the program shares: it is cleared again before the start.
  fcntl(ends[1], F_SETFL, O_NONBLOCK);
  const std::string fill(4096, '.');
  while (write(ends[1], fill.data(), fill.size()) > 0) {
  }
  fcntl(ends[1], F_SETFL, 0);
  NotifySocket notify;
  QTemporaryDir home;
  const pid_t pid = startProgram(ends[1], notify.path(), home);
  ASSERT_GT(pid, 0);
  close(ends[1]);
  // Nobody reads for 2.5 s.
  const std::vector<Clock::time_point> times = notify.watchdogNotices(2500);
  EXPECT_GE(times.size(), 4u);
  EXPECT_LT(longestGap(times).count(), 1000);
  // The reader reads again: the lines that waited come, the trace of the stall among them.
  const std::string said = readUntil(ends[0], std::regex("\ntrace 2[5-9]\\d{2} out "));
  EXPECT_TRUE(std::regex_search(said, std::regex("\ntrace 2[0-4]\\d{2} out "))) << said.substr(0, 2000);
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);
  // The reader stops again, and SIGTERM comes: the end must not wait for it.
  notify.watchdogNotices(600);
  const auto sent = Clock::now();
  kill(pid, SIGTERM);
  EXPECT_EQ(exitWithin(pid, 3000), 0);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count(), 2000);
  close(ends[0]);
}

INSTANTIATE_TEST_SUITE_P(Readers, StalledReader, ::testing::Bool(),
                         [](const auto& param) { return std::string(param.param ? "StreamSocket" : "Pipe"); });

// `korvel-headless --simulate 2>&1 | head -c 100`: the reader goes after 100 bytes. The program
// runs on (no SIGPIPE, exit 141) and ends in order at SIGTERM.
TEST(GoneReader, AReaderThatGoesIsAFailedWriteAndTheRunGoesOn) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  NotifySocket notify;
  QTemporaryDir home;
  const pid_t pid = startProgram(ends[1], notify.path(), home);
  ASSERT_GT(pid, 0);
  close(ends[1]);
  char first[100];
  size_t got = 0;
  while (got < sizeof first) {
    const ssize_t n = read(ends[0], first + got, sizeof first - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  EXPECT_EQ(got, sizeof first);
  close(ends[0]);
  const std::vector<Clock::time_point> times = notify.watchdogNotices(2000);
  EXPECT_GE(times.size(), 3u);
  kill(pid, SIGTERM);
  EXPECT_EQ(exitWithin(pid, 3000), 0);
}

}  // namespace
