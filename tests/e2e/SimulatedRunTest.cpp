// The program with its window, run on the offscreen platform with the simulated device and the
// report trace: what went over the link in its first seconds, and how SIGTERM ends it. (The tray
// menu's close cannot be reached offscreen: there is no notification area.)
#include <gtest/gtest.h>
#include <signal.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <ctime>

#include "Trace.h"
#include "support/HeadlessProcess.h"

namespace {
using headless_test::HeadlessProcess;
using namespace e2e;

const QString kProgram = QStringLiteral(KORVEL_PROGRAM);

// The date and time bytes of a Heartbeat for the local clock now: year - 2000, month, day, hour,
// minute.
std::vector<int> ClockBytes() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {(local.tm_year + 1900 - 2000) % 256, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

// Waits (up to 10 s) until the trace holds `n` Heartbeats; returns how many it holds then.
long waitForHeartbeats(HeadlessProcess& run, long n) {
  const auto heartbeats = [&run] {
    const std::vector<TraceLine> trace = Trace(run.lines());
    return std::count_if(trace.begin(), trace.end(), IsHeartbeat);
  };
  QDeadlineTimer deadline(10'000);
  while (heartbeats() < n && !deadline.hasExpired()) run.waitForLine(QStringLiteral("\x01"), 100);
  return heartbeats();
}

class SimulatedRun : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // The offscreen platform needs no display; the system bus of the machine is not reached.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/korvel-test-bus");
  }
};

TEST_P(SimulatedRun, FirstSecondsQueryThenFeedTheDeviceAndSigtermEndsWithTheNoticeWhenAsked) {
  const bool notice = GetParam();
  HeadlessProcess run;
  if (notice) run.writeSettings("[Message_KV_Correct]\r\nCheckboxVal=1\r\n");
  const std::vector<int> clockBefore = ClockBytes();
  ASSERT_TRUE(run.start(kProgram, {"--simulate", "--trace"}));
  // About two and a half seconds of traffic: five Heartbeats.
  waitForHeartbeats(run, 5);
  const std::vector<int> clockAfter = ClockBytes();
  run.signal(SIGTERM);
  ASSERT_EQ(run.waitForExit(5000), 0) << run.lines().join('\n').toStdString();

  const std::vector<TraceLine> trace = Trace(run.lines());
  std::vector<TraceLine> out;
  std::copy_if(trace.begin(), trace.end(), std::back_inserter(out), [](const TraceLine& t) { return t.out; });
  ASSERT_GE(out.size(), 3u) << run.lines().join('\n').toStdString();
  for (const TraceLine& t : trace) EXPECT_EQ(t.bytes.size(), 65u);

  // The first tick after the link: both queries, then a Heartbeat, together.
  EXPECT_TRUE(IsOnly(out[0], {0, 90, 95, 70}));
  EXPECT_TRUE(IsOnly(out[1], {0, 100, 105, 100}));
  EXPECT_TRUE(IsHeartbeat(out[2]));
  EXPECT_LE(out[2].ms - out[0].ms, 100);

  // Then a Heartbeat every 500 ms, carrying the local date and time and no keep-on marker.
  std::vector<TraceLine> beats;
  std::copy_if(out.begin(), out.end(), std::back_inserter(beats), IsHeartbeat);
  ASSERT_GE(beats.size(), 5u);
  for (size_t i = 1; i < beats.size(); ++i) {
    EXPECT_GE(beats[i].ms - beats[i - 1].ms, 250) << "Heartbeat " << i;
    EXPECT_LE(beats[i].ms - beats[i - 1].ms, 1000) << "Heartbeat " << i;
  }
  const double period = static_cast<double>(beats.back().ms - beats.front().ms) / static_cast<double>(beats.size() - 1);
  EXPECT_NEAR(period, 500, 75);
  for (const TraceLine& beat : beats) {
    EXPECT_EQ(beat.bytes[3], 0);
    EXPECT_EQ(beat.bytes[4], 0);
    const std::vector<int> sent(beat.bytes.begin() + 5, beat.bytes.begin() + 10);
    EXPECT_TRUE(sent == clockBefore || sent == clockAfter) << "Heartbeat at " << beat.ms << " ms";
  }

  // The device's answers: its settings (beep on, countdown 5 minutes, firmware 12), which tick the
  // beep box and so send BeepOn, and its three stored resets.
  std::vector<TraceLine> in;
  std::copy_if(trace.begin(), trace.end(), std::back_inserter(in), [](const TraceLine& t) { return !t.out; });
  ASSERT_EQ(in.size(), 4u) << run.lines().join('\n').toStdString();
  EXPECT_TRUE(IsOnly(in[0], {0, 0, 90, 95, 90, 1, 4, 12}));
  EXPECT_TRUE(IsOnly(in[1], {0, 0, 100, 105, 100, 0, 24, 3, 5, 7, 9}));
  EXPECT_TRUE(IsOnly(in[2], {0, 0, 100, 105, 100, 0, 24, 11, 18, 23, 41}));
  EXPECT_TRUE(IsOnly(in[3], {0, 0, 100, 105, 100, 0, 25, 1, 1, 0, 5}));
  EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const TraceLine& t) { return IsOnly(t, {0, 50, 55, 60}); }), 1);

  // SIGTERM is the end of the session: the notice last, when the setting asks for it.
  const auto notices = std::count_if(out.begin(), out.end(), [](const TraceLine& t) { return IsOnly(t, {0, 19, 47}); });
  EXPECT_EQ(notices, notice ? 1 : 0);
  if (notice) {
    EXPECT_TRUE(IsOnly(out.back(), {0, 19, 47}));
  }
}

INSTANTIATE_TEST_SUITE_P(NoticeSetting, SimulatedRun, ::testing::Bool(),
                         [](const auto& param) { return std::string(param.param ? "Ticked" : "Clear"); });

// A settings file that cannot be written holds a true setting: start-up stores it again, and its
// refusal opens the error box "Unable to write to …", which nobody here ever closes. The device
// must be linked and fed all the same, and SIGTERM still ends the program.
TEST_F(SimulatedRun, AStartUpErrorBoxLeftOpenFeedsTheDeviceAndSigtermEndsTheProgram) {
  HeadlessProcess run;
  run.writeSettings("[KV_hide]\r\nCheckboxVal=1\r\n");
  if (!run.makeSettingsReadOnly()) GTEST_SKIP() << "no way to make a file read-only here";
  ASSERT_TRUE(run.start(kProgram, {"--simulate", "--trace"}));
  QDeadlineTimer deadline(10'000);
  while (HeartbeatsIn(run) < 5 && !deadline.hasExpired()) run.waitForLine(QStringLiteral("\x01"), 100);
  EXPECT_GE(HeartbeatsIn(run), 5) << run.lines().join('\n').toStdString();
  run.signal(SIGTERM);
  EXPECT_EQ(run.waitForExit(5000), 0);
}

// The second start's box "Программа уже запущена" waits for its OK; SIGTERM ends it with code 0.
TEST_F(SimulatedRun, SigtermWhileTheRefusalBoxIsOpenEndsTheSecondStartWithCode0) {
  HeadlessProcess first;
  ASSERT_TRUE(first.start(kProgram, {"--simulate", "--trace"}));
  QDeadlineTimer deadline(10'000);
  while (HeartbeatsIn(first) < 1 && !deadline.hasExpired()) first.waitForLine(QStringLiteral("\x01"), 100);
  ASSERT_GE(HeartbeatsIn(first), 1);
  HeadlessProcess second;
  second.shareSessionWith(first);
  ASSERT_TRUE(second.start(kProgram, {"--simulate"}));
  EXPECT_EQ(second.waitForExit(1500), -1) << "the box waits for its OK";
  second.signal(SIGTERM);
  EXPECT_EQ(second.waitForExit(5000), 0);
  first.signal(SIGTERM);
  EXPECT_EQ(first.waitForExit(5000), 0);
}

// A termination signal that comes before the program listens for it (the first milliseconds of
// the process) is not lost and does not kill it: the program ends through the end of the session,
// with code 0. Started with the signal already pending, for both front ends.
struct EarlySignal {
  const char* name;
  int number;
  bool headless;
};

void PrintTo(const EarlySignal& c, std::ostream* os) { *os << c.name; }

class SignalAtStart : public ::testing::TestWithParam<EarlySignal> {
 protected:
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/korvel-test-bus");
  }
};

TEST_P(SignalAtStart, EndsTheProgramWithCode0) {
  HeadlessProcess run;
  run.startWithSignalPending(GetParam().number);
  QStringList args{"--simulate"};
  if (GetParam().headless) args << "--headless";
  ASSERT_TRUE(run.start(kProgram, args));
  EXPECT_EQ(run.waitForExit(5000), 0) << run.lines().join('\n').toStdString();
  if (GetParam().headless) {
    EXPECT_TRUE(run.waitForLine(QString(GetParam().name).split('_').first() + ": end of session", 0))
        << run.lines().join('\n').toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalAtStart,
                         ::testing::Values(EarlySignal{"SIGTERM_window", SIGTERM, false},
                                           EarlySignal{"SIGINT_window", SIGINT, false},
                                           EarlySignal{"SIGHUP_window", SIGHUP, false},
                                           EarlySignal{"SIGTERM_headless", SIGTERM, true},
                                           EarlySignal{"SIGHUP_headless", SIGHUP, true}),
                         [](const auto& param) { return std::string(param.param.name); });

// The display going away (the X server of the session ends) ends the program in order: the
// notice when the setting asks for it, and exit code 0.
TEST(DisplayGone, TheProgramEndsInOrderWithTheNotice) {
  QProcess xvfb;
  xvfb.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
  if (!xvfb.waitForStarted(5000)) GTEST_SKIP() << "Xvfb cannot start here";
  QByteArray number;
  for (QDeadlineTimer until(10'000); !number.endsWith('\n') && !until.hasExpired();) {
    xvfb.waitForReadyRead(100);
    number += xvfb.readAllStandardOutput();
  }
  ASSERT_FALSE(number.trimmed().isEmpty()) << "Xvfb named no display";
  qputenv("QT_QPA_PLATFORM", "xcb");
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/korvel-test-bus");

  HeadlessProcess run;
  run.useDisplay(":" + QString::fromLatin1(number.trimmed()));
  run.writeSettings("[Message_KV_Correct]\r\nCheckboxVal=1\r\n");
  ASSERT_TRUE(run.start(kProgram, {"--simulate", "--trace"}));
  ASSERT_GE(waitForHeartbeats(run, 2), 2) << run.lines().join('\n').toStdString();
  xvfb.terminate();
  ASSERT_TRUE(xvfb.waitForFinished(5000));

  ASSERT_EQ(run.waitForExit(5000), 0) << run.lines().join('\n').toStdString();
  std::vector<TraceLine> out;
  for (const TraceLine& t : Trace(run.lines()))
    if (t.out) out.push_back(t);
  ASSERT_FALSE(out.empty());
  EXPECT_TRUE(IsOnly(out.back(), {0, 19, 47})) << run.lines().join('\n').toStdString();
}

}  // namespace
