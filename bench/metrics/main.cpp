// bench/metrics: the program's core on the Qt event loop with the simulated device and its
// metrics served on loopback, while N clients scrape /metrics as fast as they can; one line on the
// scrapes served and on how the Heartbeat kept its period meanwhile:
//   metrics clients=4 scrapes=52000 scrapes/s=2600 heartbeat first=10.2ms p50=0.05ms p99=0.20ms ...
// Run it with --no-clients for the Heartbeat's figures without scrapes to compare.
#include <QApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/support/Args.h"
#include "bench/support/BenchProgram.h"
#include "bench/support/QtBench.h"
#include "metrics/Listener.h"
#include "metrics/ModelFeed.h"
#include "support/BuiltModule.h"
#include "support/Loopback.h"

int main(int argc, char** argv) {
  const bench::Args args(argc, argv, {"--no-clients"}, {"--seconds", "--clients"},
                         "metrics [--seconds N] [--clients N | --no-clients]");
  const int seconds = static_cast<int>(args.number("--seconds", 30));
  const int clients = args.flag("--no-clients") ? 0 : static_cast<int>(args.number("--clients", 4));
  bench::prepareProcess(false);

  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  bench::BenchProgram program(1, seconds);
  metrics::SharedSnapshot shared;
  metrics::ModelFeed feed(shared, program.loop(), {});
  program.observe(feed);
  program.start();
  feed.follow(*program.program().MainForm(), *program.program().Tool());
  std::string error;
  const auto listener = metrics::Listener::start(metrics_test::builtModule(), {"127.0.0.1", 0, false}, shared, error);
  if (!listener) {
    std::fprintf(stderr, "metrics: %s\n", error.c_str());
    return 1;
  }

  std::atomic<bool> stop{false};
  std::atomic<long> scrapes{0}, failed{0};
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c)
    threads.emplace_back([&, port = listener->port()] {
      while (!stop.load()) {
        if (metrics_test::scrape(port).empty())
          ++failed;
        else
          ++scrapes;
      }
    });
  const auto started = std::chrono::steady_clock::now();
  QTimer::singleShot(seconds * 1000, [&program] { program.loop().quit(); });
  QApplication::exec();
  stop = true;
  for (std::thread& t : threads) t.join();
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  feed.unfollow();

  const bench::HeartbeatStats::Summary s = program.stats().summary();
  std::printf("metrics clients=%d scrapes=%ld failed=%ld scrapes/s=%.0f heartbeat %s\n", clients, scrapes.load(),
              failed.load(), scrapes.load() / elapsed, bench::HeartbeatStats::format(s).c_str());
  return 0;
}
