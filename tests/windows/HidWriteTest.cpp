// Writes to a HID device through an overlapped handle, against a named pipe in the device's
// place: a pipe with no buffer takes a write only when its other end reads, so a pipe no one
// reads behaves like a device that has stopped taking output reports.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/Program.h"
#include "platform/Files.h"
#include "platform/windows/OverlappedHidHandle.h"
#include "tests/support/FakePlatform.h"

namespace {
namespace pw = platform::windows;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The two ends of a pipe without buffers: `device` stands in for the device's end (the test reads
// there, or not), `host` is the program's end, opened as HidDllBackend opens a device.
struct Pipe {
  HANDLE device = INVALID_HANDLE_VALUE;
  HANDLE host = INVALID_HANDLE_VALUE;
};

Pipe makePipe() {
  const std::wstring name = L"\\\\.\\pipe\\korvel-hid-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(std::random_device()());
  Pipe p;
  p.device = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                              0, 0, 0, nullptr);
  p.host = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  return p;
}

// Reads `n` bytes at the device's end, the way a device takes an output report.
std::vector<uint8_t> takeReport(HANDLE device, size_t n) {
  std::vector<uint8_t> got(n);
  OVERLAPPED ov{};
  ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD done = 0;
  if (!ReadFile(device, got.data(), DWORD(n), nullptr, &ov) && GetLastError() != ERROR_IO_PENDING) done = 0;
  else if (!GetOverlappedResult(device, &ov, &done, TRUE)) done = 0;
  CloseHandle(ov.hEvent);
  got.resize(done);
  return got;
}

std::vector<uint8_t> heartbeatReport() {
  std::vector<uint8_t> r(65, 0);
  r[1] = 19;
  r[2] = 47;
  return r;
}

// The program's handle on one end of a fresh pipe; the other end stays the test's.
class HidWrite : public testing::Test {
 protected:
  void SetUp() override {
    pipe = makePipe();
    ASSERT_NE(pipe.device, INVALID_HANDLE_VALUE);
    ASSERT_NE(pipe.host, INVALID_HANDLE_VALUE);
    handle = pw::overlappedHidHandle(pipe.host);
  }
  void TearDown() override {
    handle.reset();
    if (pipe.device != INVALID_HANDLE_VALUE) CloseHandle(pipe.device);
  }
  // Writes the report and says how long the write took.
  Clock::duration timedWrite(long expected) {
    const auto start = Clock::now();
    EXPECT_EQ(handle->write(report.data(), report.size()), expected);
    return Clock::now() - start;
  }

  Pipe pipe;
  std::unique_ptr<platform::HidHandle> handle;
  const std::vector<uint8_t> report = heartbeatReport();
  const Clock::duration bound = std::chrono::milliseconds(pw::kHidWriteTimeoutMs);
};

TEST_F(HidWrite, AWriteTheDeviceNeverTakesFailsAfterTheBoundEachTime) {
  // Each write waits its own bound and no more: a stuck device slows every frame by the bound
  // but never holds the caller for good.
  for (int i = 0; i < 2; ++i) {
    const auto took = timedWrite(-1);
    EXPECT_GE(took, bound - 50ms) << i;
    EXPECT_LT(took, bound + 2s) << i;
  }
  // The handle goes on working once the device takes reports again.
  std::thread reader([&] { EXPECT_EQ(takeReport(pipe.device, report.size()), report); });
  EXPECT_LT(timedWrite(long(report.size())), bound);
  reader.join();
}

TEST_F(HidWrite, AWriteTheDeviceTakesAtOnceReturnsItsLength) {
  std::thread reader([&] {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(takeReport(pipe.device, report.size()), report);
  });
  for (int i = 0; i < 3; ++i) EXPECT_LT(timedWrite(long(report.size())), bound) << i;
  reader.join();
}

TEST_F(HidWrite, AWriteToADeviceThatWentFailsAtOnce) {
  CloseHandle(pipe.device);
  pipe.device = INVALID_HANDLE_VALUE;
  EXPECT_LT(timedWrite(-1), bound);
}

// One watchdog whose output reports no one takes: each open gives a new pipe no one reads.
class StuckWatchdogBus : public platform::HidBackend {
 public:
  ~StuckWatchdogBus() override {
    for (HANDLE device : deviceEnds) CloseHandle(device);
  }
  std::vector<platform::HidInterfaceInfo> enumerate() override {
    return {{"stuck", "HID KORVEL", platform::HidCaps{65, 65, 0}}};
  }
  platform::HidOpened open(const std::string&) override {
    const Pipe pipe = makePipe();
    deviceEnds.push_back(pipe.device);
    return platform::HidOpened::opened(pw::overlappedHidHandle(pipe.host));
  }
  std::vector<HANDLE> deviceEnds;
};

// The program over such a device: every frame fails after the bound, and the program goes on,
// linked, tick after tick.
TEST(HidWriteInTheProgram, AWatchdogThatTakesNoReportHoldsEachTickOnlyForTheBound) {
  korvel_test::FakePlatform p;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("korvel-stuck-" + std::to_string(std::random_device()()));
  std::filesystem::create_directories(dir);
  p.process.dir = platform::utf8FromPath(dir);
  StuckWatchdogBus bus;
  auto services = p.makeServices(bus, p.notifier, p.deviceClasses);
  const Clock::duration bound = std::chrono::milliseconds(pw::kHidWriteTimeoutMs);
  {
    app::Program program(services);
    ASSERT_TRUE(program.start());
    p.loop.drain();
    // The link's first tick: ReadSettings, ReadStatistics and a Heartbeat, each held for the bound.
    auto start = Clock::now();
    p.loop.advance(500);
    auto took = Clock::now() - start;
    EXPECT_GE(took, 3 * bound - 150ms);
    EXPECT_LT(took, 3 * bound + 1s);
    EXPECT_TRUE(program.MainForm()->DeviceLinked);
    // The next tick's Heartbeat, once more for the bound and no longer.
    start = Clock::now();
    p.loop.advance(500);
    took = Clock::now() - start;
    EXPECT_GE(took, bound - 50ms);
    EXPECT_LT(took, bound + 1s);
    EXPECT_TRUE(program.MainForm()->DeviceLinked);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
