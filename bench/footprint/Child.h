#pragma once
// One run of the real program as a child process, with folders of its own for the settings and
// the session lock, and its standard error read line by line.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench {

int64_t steadyUs();

class Child {
 public:
  // Starts `program` with `args`, adding `env` ("NAME=value") to the environment; `settings`, when
  // given, is its settings file (KV.ini) at the start.
  Child(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
        const std::string& settings = {});
  ~Child();  // SIGTERM, then the wait

  pid_t pid() const { return pid_; }
  int64_t startedUs() const { return startedUs_; }  // just before the fork
  int stderrFd() const { return err_; }
  // Reads what is there on standard error; `onLine` gets each whole line with the time it was read.
  // False once standard error is closed.
  bool readLines(const std::function<void(const std::string&, int64_t)>& onLine);
  // The process's CPU time (user and system) so far, in milliseconds.
  double cpuMs() const;
  // Its peak resident memory so far (VmHWM), in kB.
  long peakRssKb() const;
  // Its resident memory now (VmRSS), in kB.
  long rssKb() const;
  // Of that, the anonymous memory (RssAnon: heap, stacks, private copies), in kB.
  long anonKb() const;
  // How often each of its threads has gone to sleep so far (its voluntary context switches, each
  // followed by a wake-up), by thread id.
  std::map<long, long> sleepsByThread() const;
  // Sends SIGTERM and waits for the end: microseconds from the signal until the process is gone,
  // and its exit code in `code` (-1 when a signal ended it).
  int64_t terminate(int& code);

 private:
  long statusKb(const char* field) const;

  pid_t pid_ = -1;
  int err_ = -1;
  int64_t startedUs_ = 0;
  std::string pending_;
  std::string folder_;  // settings and runtime folders below it
};

}  // namespace bench
