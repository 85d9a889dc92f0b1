#include "bench/support/CpuLoad.h"

#include <cstdint>

namespace bench {
namespace {

// A chain of dependent multiplications and additions the compiler cannot drop.
void spin(const std::atomic<bool>& stop, std::atomic<uint64_t>& sink) {
  uint64_t x = 0x9E3779B97F4A7C15ull;
  double y = 1.0;
  while (!stop.load(std::memory_order_relaxed)) {
    for (int i = 0; i < 100000; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      y = y * 1.0000001 + static_cast<double>(x & 0xFF) * 1e-9;
    }
  }
  sink.fetch_add(x + static_cast<uint64_t>(y), std::memory_order_relaxed);
}

std::atomic<uint64_t> g_sink{0};

}  // namespace

CpuLoad::CpuLoad(unsigned threads) {
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { spin(stop_, g_sink); });
}

CpuLoad::~CpuLoad() {
  stop_ = true;
  for (std::thread& t : threads_) t.join();
}

unsigned CpuLoad::everyCore() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

}  // namespace bench
