// Two real programs on one watchdog (a umockdev bed; the programs run under its preload): the one
// that comes second, with a session of its own, writes no frame while the first holds the device,
// says once that another program holds it, naming that program's pid and user, and links within
// 2 s once the first has gone, by the tray's close (with its DisableWatchdog) or by its end.
// umockdev's GLib headers first: Qt's keywords would break them.
#include "HidTestbed.h"
// After it:
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QRegularExpression>

#include "../e2e/Trace.h"
#include "../e2e/TrayDisplay.h"
#include "../hid_descriptor/ReportDescriptors.h"
#include "support/HeadlessProcess.h"

namespace {

using headless_test::HeadlessProcess;
using namespace e2e;

const QString kWindow = QStringLiteral(KORVEL_PROGRAM);
const QString kHeadless = QStringLiteral(KORVEL_HEADLESS_PROGRAM);
constexpr int kLinkBoundMs = 2000;

QString ownUser() {
  const passwd* pw = getpwuid(getuid());
  return pw ? QString::fromUtf8(pw->pw_name) : QString::number(getuid());
}

// Everything the programs write to the device, read as it comes so that the node never fills.
class DeviceEnd {
 public:
  explicit DeviceEnd(int fd) : fd_(fd) {}
  const hidtest::Bytes& received() {
    uint8_t buf[4096];
    pollfd pfd{fd_, POLLIN, 0};
    while (poll(&pfd, 1, 0) > 0) {
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      bytes_.insert(bytes_.end(), buf, buf + n);
    }
    return bytes_;
  }
  // Whether the device has received `report` (its bytes in a row) since the last call.
  bool receivedSinceLast(const hidtest::Bytes& report) {
    received();
    const auto from = bytes_.begin() + static_cast<long>(mark_);
    mark_ = bytes_.size();
    return std::search(from, bytes_.end(), report.begin(), report.end()) != bytes_.end();
  }

 private:
  int fd_;
  hidtest::Bytes bytes_;
  size_t mark_ = 0;
};

// The report lines a program wrote, in the order of its standard error, before the line that
// matches `until` (all of them when none does).
long framesWrittenBefore(const QStringList& lines, const QString& until) {
  QStringList before;
  for (const QString& line : lines) {
    if (line.contains(until)) break;
    before << line;
  }
  const std::vector<TraceLine> trace = Trace(before);
  return std::count_if(trace.begin(), trace.end(), [](const TraceLine& t) { return t.out; });
}

long linesWith(const QStringList& lines, const QString& text) {
  return std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(text); });
}

bool AwaitHeartbeats(HeadlessProcess& run, long count, DeviceEnd& device) {
  QDeadlineTimer deadline(10'000);
  while (HeartbeatsIn(run) < count && !deadline.hasExpired()) {
    device.received();
    run.waitForLine(QStringLiteral("\x01"), 100);
  }
  return HeartbeatsIn(run) >= count;
}

const QString kLinkUp = QStringLiteral("link up: \"Связь с прибором найдена.\"");

class TwoPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/korvel-test-bus");
    watchdog_ = bed_.plugUsb(0, "HID KORVEL", "Korvel HID KORVEL", hidtest::descriptors::Watchdog);
    device_ = std::make_unique<DeviceEnd>(bed_.deviceEnd(watchdog_));
  }

  // The second program, started while `first` holds the device: it waits and says why, once.
  void startSecondWhileFirstHolds(HeadlessProcess& first) {
    ASSERT_TRUE(second.start(kHeadless, {"--trace"}));
    const QString held = QStringLiteral("link down: \"Прибор занят: PID %1, %2.\"").arg(first.pid()).arg(ownUser());
    ASSERT_TRUE(second.waitForLine(held, 10'000)) << second.lines().join('\n').toStdString();
    // A while of waiting: no link, no frame, nothing said again.
    EXPECT_FALSE(second.waitForLine(QStringLiteral("link up"), 1500));
    device_->received();
    EXPECT_EQ(linesWith(second.lines(), QStringLiteral("Прибор занят")), 1);
    EXPECT_EQ(linesWith(second.lines(), QStringLiteral("is held by another program")), 1);
    EXPECT_EQ(framesWrittenBefore(second.lines(), kLinkUp), 0);
  }

  // After the first has ended: the second links within the bound and feeds the device.
  void expectSecondLinksAfterTheFirstHasGone(const QElapsedTimer& sinceFirstEnded) {
    ASSERT_TRUE(second.waitForLine(kLinkUp, kLinkBoundMs + 1000)) << second.lines().join('\n').toStdString();
    EXPECT_LE(sinceFirstEnded.elapsed(), kLinkBoundMs);
    EXPECT_EQ(framesWrittenBefore(second.lines(), kLinkUp), 0) << "no frame before the link";
    device_->receivedSinceLast({});
    ASSERT_TRUE(AwaitHeartbeats(second, 1, *device_)) << second.lines().join('\n').toStdString();
    EXPECT_TRUE(device_->receivedSinceLast({0, 19, 47})) << "the second program's Heartbeat reaches the device";
    second.signal(SIGTERM);
    EXPECT_EQ(second.waitForExit(5000), 0);
  }

  hidtest::HidTestbed bed_;
  hidtest::Plugged watchdog_;
  std::unique_ptr<DeviceEnd> device_;
  HeadlessProcess second;  // a session of its own: the single-instance lock does not meet the first
};

// Two programs without a window, as the system service and a user's unit would be.
TEST_F(TwoPrograms, TheSecondWaitsUntilTheFirstHasEnded) {
  HeadlessProcess first;
  ASSERT_TRUE(first.start(kHeadless, {"--trace"}));
  ASSERT_TRUE(first.waitForLine(kLinkUp, 10'000)) << first.lines().join('\n').toStdString();
  ASSERT_TRUE(AwaitHeartbeats(first, 1, *device_));
  ASSERT_NO_FATAL_FAILURE(startSecondWhileFirstHolds(first));

  first.signal(SIGTERM);
  ASSERT_EQ(first.waitForExit(5000), 0) << first.lines().join('\n').toStdString();
  QElapsedTimer since;
  since.start();
  expectSecondLinksAfterTheFirstHasGone(since);
}

// A user's window program first, the service second: the user closes the window program from the
// tray, which disables the device's watchdog on its way out, and the service takes over.
TEST_F(TwoPrograms, TheServiceTakesOverAfterTheWindowProgramsTrayClose) {
  TrayDisplay display;
  if (!display.unavailable().empty()) GTEST_SKIP() << display.unavailable();
  qputenv("QT_QPA_PLATFORM", "xcb");
  HeadlessProcess first;
  first.useDisplay(display.name());
  ASSERT_TRUE(first.start(kWindow, {"--trace"}));
  ASSERT_TRUE(AwaitHeartbeats(first, 2, *device_)) << first.lines().join('\n').toStdString();
  ASSERT_NO_FATAL_FAILURE(startSecondWhileFirstHolds(first));

  device_->receivedSinceLast({});
  ASSERT_TRUE(display.askToCloseFromTheTray()) << "no question box after the tray menu";
  display.xdotool({"key", "Return"});  // Yes, the box's default answer
  ASSERT_EQ(first.waitForExit(5000), 0) << first.lines().join('\n').toStdString();
  QElapsedTimer since;
  since.start();
  const std::vector<TraceLine> trace = Trace(first.lines());
  const auto last = std::find_if(trace.rbegin(), trace.rend(), [](const TraceLine& t) { return t.out; });
  ASSERT_NE(last, trace.rend());
  EXPECT_TRUE(IsOnly(*last, {0, 60, 65, 60})) << "DisableWatchdog is the window program's last word";
  EXPECT_TRUE(device_->receivedSinceLast({60, 65, 60})) << "and it reached the device";
  expectSecondLinksAfterTheFirstHasGone(since);
}

}  // namespace
