#include "footprint/Child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace bench {

int64_t steadyUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Child::Child(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
             const std::string& settings) {
  std::string pattern = (std::filesystem::temp_directory_path() / "korvel-footprint-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  folder_ = pattern;
  std::filesystem::create_directories(folder_ + "/config");
  std::filesystem::create_directories(folder_ + "/runtime");
  std::filesystem::permissions(folder_ + "/runtime", std::filesystem::perms::owner_all);
  if (!settings.empty()) {
    std::filesystem::create_directories(folder_ + "/config/korvel");
    std::ofstream(folder_ + "/config/korvel/KV.ini") << settings;
  }

  std::vector<std::string> environment = env;
  environment.push_back("XDG_CONFIG_HOME=" + folder_ + "/config");
  environment.push_back("XDG_RUNTIME_DIR=" + folder_ + "/runtime");
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) std::abort();
  startedUs_ = steadyUs();
  pid_ = fork();
  if (pid_ == 0) {
    dup2(pipeFds[1], STDERR_FILENO);
    for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> raw;
    for (const std::string& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
    raw.push_back(nullptr);
    execv(program.c_str(), raw.data());
    _exit(127);
  }
  close(pipeFds[1]);
  err_ = pipeFds[0];
  fcntl(err_, F_SETFL, O_NONBLOCK);
}

Child::~Child() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (err_ >= 0) close(err_);
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

int64_t Child::terminate(int& code) {
  const int64_t from = steadyUs();
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  const int64_t took = steadyUs() - from;
  pid_ = -1;
  code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return took;
}

bool Child::readLines(const std::function<void(const std::string&, int64_t)>& onLine) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(err_, buffer, sizeof buffer);
    if (got == 0) return false;
    if (got < 0) return true;  // nothing more for now
    const int64_t at = steadyUs();
    pending_.append(buffer, static_cast<size_t>(got));
    for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
      onLine(pending_.substr(0, end), at);
      pending_.erase(0, end + 1);
    }
  }
}

double Child::cpuMs() const {
  // Each thread's run time in nanoseconds (the first field of its schedstat): finer than the
  // clock ticks of /proc/<pid>/stat, which an idle program would hardly move.
  double ns = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task", ec)) {
    std::ifstream in(task.path() / "schedstat");
    double runNs = 0;
    if (in >> runNs) ns += runNs;
  }
  return ns / 1e6;
}

std::map<long, long> Child::sleepsByThread() const {
  std::map<long, long> sleeps;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task", ec)) {
    std::ifstream in(task.path() / "status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
        sleeps[std::stol(task.path().filename().string())] = std::stol(line.substr(24));
  }
  return sleeps;
}

long Child::statusKb(const char* field) const {
  const std::string key = std::string(field) + ":";
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  return -1;
}

long Child::peakRssKb() const { return statusKb("VmHWM"); }

long Child::rssKb() const { return statusKb("VmRSS"); }

long Child::anonKb() const { return statusKb("RssAnon"); }

}  // namespace bench
