// The traffic trace: its line format, which benchmarks parse, and whole lines under threads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <regex>
#include <thread>

#include "device/Frames.h"
#include "device/TracingHidBackend.h"
#include "sim/SimHidBus.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(TraceLine, WholeReportInUppercaseHexPairsSeparatedBySingleBlanks) {
  const Bytes report{0x00, 0x5A, 0x5F, 0x46, 0xFF, 0x0A};
  EXPECT_EQ(device::TracingHidBackend::formatLine(1234, "out", report.data(), report.size()),
            "trace 1234 out 00 5A 5F 46 FF 0A\n");
  EXPECT_EQ(device::TracingHidBackend::formatLine(0, "in", report.data(), 1), "trace 0 in 00\n");
}

TEST(TracingHidBackend, LogsEveryReportWrittenAndReceivedWithMillisecondsSinceStart) {
  sim::SimHidBus bus;
  const std::string path = bus.plugWatchdog(std::make_shared<sim::SimWatchdog>());
  int64_t now = 5000;
  std::vector<std::string> lines;
  device::TracingHidBackend tracing(bus, [&](const std::string& line) { lines.push_back(line); }, [&] { return now; });

  auto handle = tracing.open(path).handle;
  ASSERT_NE(handle, nullptr);
  // What the bus says of a device held elsewhere comes through as it was said.
  EXPECT_EQ(tracing.open(path).status, platform::HidOpened::Status::HeldElsewhere);
  Bytes request(65, 0);
  std::copy(device::frame::ReadSettings.begin(), device::frame::ReadSettings.end(), request.begin() + 1);
  now = 5017;
  handle->write(request.data(), request.size());
  now = 5020;
  Bytes reply(65);
  size_t got = 0;
  ASSERT_EQ(handle->read(reply.data(), reply.size(), got), platform::HidReadStatus::Report);
  bus.unplug(path);
  handle->write(request.data(), request.size());  // fails: nothing went out, nothing is logged

  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], device::TracingHidBackend::formatLine(17, "out", request.data(), 65));
  EXPECT_EQ(lines[1], device::TracingHidBackend::formatLine(20, "in", reply.data(), 65));
  EXPECT_EQ(lines[1].substr(0, 30), "trace 20 in 00 00 5A 5F 5A 00 ");
  const std::regex shape("trace [0-9]+ (out|in)( [0-9A-F]{2})+\n");
  for (const auto& line : lines) EXPECT_TRUE(std::regex_match(line, shape)) << line;
}

TEST(TracingHidBackend, LinesOfSeveralThreadsOnStandardErrorNeverMix) {
  char name[] = "/tmp/korvel-trace-XXXXXX";
  const int file = mkstemp(name);
  ASSERT_GE(file, 0);
  std::fflush(stderr);
  const int saved = dup(2);
  dup2(file, 2);
  const Bytes report(65, 0xA5);
  {
    std::vector<std::jthread> writers;
    for (int t = 0; t < 4; ++t)
      writers.emplace_back([&, t] {
        for (int i = 0; i < 200; ++i)
          device::TracingHidBackend::writeToStderr(
              device::TracingHidBackend::formatLine(t, t % 2 ? "in" : "out", report.data(), report.size()));
      });
  }
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(file);

  std::ifstream in(name);
  std::string line;
  int count = 0;
  const std::regex shape("trace [0-3] (out|in)( A5){65}");
  while (std::getline(in, line)) {
    EXPECT_TRUE(std::regex_match(line, shape)) << line;
    ++count;
  }
  EXPECT_EQ(count, 800);
  std::remove(name);
}

}  // namespace
