// How the real program ends while the simulated device is linked: on each way out it is gone soon
// after the request, with code 0, and a start right after it is not refused as a second instance.
// The tray menu's "Закрыть программу" is driven on a private X server with trayer as the
// notification area; the other ways run offscreen.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <memory>

#include "Trace.h"
#include "TrayDisplay.h"
#include "support/HeadlessProcess.h"

namespace {
using headless_test::HeadlessProcess;
using namespace e2e;

const QString kProgram = QStringLiteral(KORVEL_PROGRAM);

// Far above the program's end (tens of milliseconds) and far below the second and more it once
// took, so that a loaded machine cannot fail it while a wait on the way out still does.
constexpr qint64 kEndBoundMs = 700;


enum class Way { TrayClose, SigtermWindow, SigtermHeadless };

struct EndCase {
  const char* name;
  Way way;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EndWhileLinked : public ::testing::TestWithParam<EndCase> {
 protected:
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", GetParam().way == Way::TrayClose ? "xcb" : "offscreen");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/korvel-test-bus");
  }
  QStringList args() const {
    QStringList a{"--simulate", "--trace"};
    if (GetParam().way == Way::SigtermHeadless) a << "--headless";
    return a;
  }
};

bool AwaitHeartbeats(HeadlessProcess& run, long count) {
  QDeadlineTimer deadline(10'000);
  while (HeartbeatsIn(run) < count && !deadline.hasExpired()) run.waitForLine(QStringLiteral("\x01"), 100);
  return HeartbeatsIn(run) >= count;
}

TEST_P(EndWhileLinked, EndsAtOnceWithCode0AndTheNextStartLinks) {
  std::unique_ptr<TrayDisplay> display;
  HeadlessProcess first;
  if (GetParam().way == Way::TrayClose) {
    display = std::make_unique<TrayDisplay>();
    if (!display->unavailable().empty()) GTEST_SKIP() << display->unavailable();
    first.useDisplay(display->name());
  }
  ASSERT_TRUE(first.start(kProgram, args()));
  ASSERT_TRUE(AwaitHeartbeats(first, 2)) << first.lines().join('\n').toStdString();

  QElapsedTimer took;
  if (GetParam().way == Way::TrayClose) {
    ASSERT_TRUE(display->askToCloseFromTheTray()) << "no question box after the tray menu";
    took.start();
    display->xdotool({"key", "Return"});  // Yes, the box's default answer
  } else {
    took.start();
    first.signal(SIGTERM);
  }
  const int code = first.waitForExit(5000);
  const qint64 ms = took.elapsed();
  ASSERT_EQ(code, 0) << first.lines().join('\n').toStdString();
  EXPECT_LT(ms, kEndBoundMs);
  if (GetParam().way == Way::TrayClose) {
    const std::vector<TraceLine> trace = Trace(first.lines());
    const auto last = std::find_if(trace.rbegin(), trace.rend(), [](const TraceLine& t) { return t.out; });
    ASSERT_NE(last, trace.rend());
    EXPECT_TRUE(IsOnly(*last, {0, 60, 65, 60})) << "DisableWatchdog is the last word to the device";
  }

  // The session's lock went with the process: a start right now runs and feeds the device.
  HeadlessProcess second;
  second.shareSessionWith(first);
  if (display) second.useDisplay(display->name());
  ASSERT_TRUE(second.start(kProgram, args()));
  EXPECT_TRUE(AwaitHeartbeats(second, 1)) << second.lines().join('\n').toStdString();
  second.signal(SIGTERM);
  EXPECT_EQ(second.waitForExit(5000), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, EndWhileLinked,
                         ::testing::Values(EndCase{"TrayClose", Way::TrayClose},
                                           EndCase{"SigtermWindow", Way::SigtermWindow},
                                           EndCase{"SigtermHeadless", Way::SigtermHeadless}),
                         [](const auto& param) { return std::string(param.param.name); });

// Termination signals that keep coming while the program ends (a session manager that repeats
// itself) never turn its end into a kill: code 0 on every run.
class SignalsWhileEnding : public EndWhileLinked {};

TEST_P(SignalsWhileEnding, LeaveTheExitCode0) {
  HeadlessProcess run;
  ASSERT_TRUE(run.start(kProgram, args()));
  ASSERT_TRUE(AwaitHeartbeats(run, 1)) << run.lines().join('\n').toStdString();
  QDeadlineTimer deadline(5000);
  int code = -1;
  while (!deadline.hasExpired() && (code = run.waitForExit(0)) == -1) {
    run.signal(SIGTERM);
    usleep(200);
  }
  EXPECT_EQ(code, 0) << run.lines().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(FrontEnds, SignalsWhileEnding,
                         ::testing::Values(EndCase{"Window", Way::SigtermWindow},
                                           EndCase{"Headless", Way::SigtermHeadless}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
