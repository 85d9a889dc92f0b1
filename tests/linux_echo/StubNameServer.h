#pragma once
// A name server of the test's own on a loopback address, in the network namespace of the thread
// that makes it: it answers A queries with 127.0.0.1 after a delay (or never) and notes every
// query it gets. Together with OwnNetwork's resolv.conf it stands in for a slow or dead name
// server without any packet leaving the namespace.
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace echo_test {

class StubNameServer {
 public:
  // `answerAfter` negative: never answers.
  StubNameServer(const std::string& address, std::chrono::milliseconds answerAfter);
  ~StubNameServer();
  StubNameServer(const StubNameServer&) = delete;
  StubNameServer& operator=(const StubNameServer&) = delete;

  // Why it cannot serve, or empty.
  const std::string& error() const { return error_; }
  // The names asked for in A queries, in the order they came (repeats included).
  std::vector<std::string> aQueries();

 private:
  void serve();

  std::chrono::milliseconds answerAfter_;
  int fd_ = -1;
  int stopPipe_[2] = {-1, -1};
  std::string error_;
  std::mutex m_;
  std::vector<std::string> aQueries_;
  std::thread thread_;
};

}  // namespace echo_test
