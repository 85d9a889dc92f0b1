#pragma once
// Keeps every core busy: one thread per hardware thread doing arithmetic until destroyed.
#include <atomic>
#include <thread>
#include <vector>

namespace bench {

class CpuLoad {
 public:
  // `threads` 0: none (no load).
  explicit CpuLoad(unsigned threads);
  ~CpuLoad();
  static unsigned everyCore();

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

}  // namespace bench
