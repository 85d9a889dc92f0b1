// bench/metrics idle: the program without a window with its metrics on loopback, while hundreds
// of clients open connections and send nothing, and more send their request head a byte at a
// time; each one the program closes comes again at once. A scraper scrapes every second as
// Prometheus does. One line on the scrapes that failed and on the program's resident memory:
//   metrics-idle idle=500 slow=100 seconds=20 scrapes=20 failed=0 content_type=ok rss_before_kb=5008 rss_peak_kb=5400
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/Args.h"
#include "support/Loopback.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

long residentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

// A connection to 127.0.0.1:port that sends nothing yet; -1 when refused.
int connectTo(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, O_NONBLOCK);
  return fd;
}

// Whether the program has answered or closed the connection (then it is made again).
bool closedByPeer(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  char buf[512];
  return recv(fd, buf, sizeof buf, 0) <= 0 || true;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::Args args(argc, argv, {}, {"--seconds", "--idle", "--slow"},
                         "metrics-idle [--seconds N] [--idle N] [--slow N]");
  const int seconds = static_cast<int>(args.number("--seconds", 20));
  const int idleCount = static_cast<int>(args.number("--idle", 500));
  const int slowCount = static_cast<int>(args.number("--slow", 100));
  // The clients' own descriptors: more than the default 1024 may be needed here.
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  signal(SIGPIPE, SIG_IGN);

  char home[] = "/tmp/korvel-bench-idle-XXXXXX";
  if (!mkdtemp(home)) return 1;
  const std::string runtime = std::string("XDG_RUNTIME_DIR=") + home, config = std::string("XDG_CONFIG_HOME=") + home;
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("XDG_", 0) != 0 && std::string(*e).rfind("JOURNAL_STREAM=", 0) != 0) env.push_back(*e);
  env.push_back(const_cast<char*>(runtime.c_str()));
  env.push_back(const_cast<char*>(config.c_str()));
  env.push_back(nullptr);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return 1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  // The program's soft limit of files as systemd gives a service.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  const char* programArgs[] = {KORVEL_HEADLESS_PROGRAM, "--simulate", "--metrics", "0", nullptr};
  pid_t pid = -1;
  files.rlim_cur = 1024;
  setrlimit(RLIMIT_NOFILE, &files);  // inherited by the program
  const int spawned = posix_spawn(&pid, KORVEL_HEADLESS_PROGRAM, &actions, &attributes, const_cast<char**>(programArgs),
                                  env.data());
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  close(out[1]);
  if (spawned != 0) return 1;
  std::string said;
  int port = 0;
  const std::regex serving("metrics at http://127\\.0\\.0\\.1:(\\d+)/metrics");
  for (auto until = Clock::now() + std::chrono::seconds(10); port == 0 && Clock::now() < until;) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    said.append(buf, static_cast<size_t>(n));
    std::smatch m;
    if (std::regex_search(said, m, serving)) port = std::stoi(m[1]);
  }
  if (port == 0) {
    std::fprintf(stderr, "metrics-idle: the program said no port:\n%s\n", said.c_str());
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return 1;
  }
  // The program's standard error is read on (and dropped) from here on, so that it never waits.
  std::thread drain([fd = out[0]] {
    char buf[4096];
    while (read(fd, buf, sizeof buf) > 0) {
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const long before = residentKb(pid);

  std::vector<int> idle(static_cast<size_t>(idleCount), -1), slow(static_cast<size_t>(slowCount), -1);
  std::vector<size_t> slowSent(slow.size(), 0);
  const std::string slowHead = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(4000, 'x');
  long scrapes = 0, failed = 0, peak = before;
  bool contentTypeOk = true;
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  auto nextScrape = Clock::now() + std::chrono::milliseconds(500);
  while (Clock::now() < end) {
    for (int& fd : idle)
      if (fd < 0 || closedByPeer(fd)) {
        if (fd >= 0) close(fd);
        fd = connectTo(port);
      }
    for (size_t i = 0; i < slow.size(); ++i) {
      if (slow[i] < 0 || closedByPeer(slow[i])) {
        if (slow[i] >= 0) close(slow[i]);
        slow[i] = connectTo(port);
        slowSent[i] = 0;
      }
      if (slow[i] >= 0 && slowSent[i] < slowHead.size() &&
          send(slow[i], slowHead.data() + slowSent[i], 1, MSG_NOSIGNAL) == 1)
        ++slowSent[i];
    }
    if (Clock::now() >= nextScrape) {
      nextScrape += std::chrono::seconds(1);
      ++scrapes;
      const std::string answer = metrics_test::exchange("127.0.0.1", port, "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n", 3000);
      if (answer.rfind("HTTP/1.1 200", 0) != 0 || answer.find("korvel_heartbeats_total") == std::string::npos) ++failed;
      if (answer.find("\r\nContent-Type: text/plain; version=0.0.4; charset=utf-8\r\n") == std::string::npos)
        contentTypeOk = false;
      peak = std::max(peak, residentKb(pid));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  peak = std::max(peak, residentKb(pid));
  for (int fd : idle)
    if (fd >= 0) close(fd);
  for (int fd : slow)
    if (fd >= 0) close(fd);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  drain.join();
  close(out[0]);
  // The program's own folder (its lock, its settings) goes with it.
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  std::printf("metrics-idle idle=%d slow=%d seconds=%d scrapes=%ld failed=%ld content_type=%s rss_before_kb=%ld "
              "rss_peak_kb=%ld exit=%d\n",
              idleCount, slowCount, seconds, scrapes, failed, contentTypeOk ? "ok" : "wrong", before, peak,
              WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return failed == 0 && contentTypeOk ? 0 : 1;
}
