// The program run headless as a process: its log lines, the single instance, and the end of the
// session on each signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/linux/XdgAutostart.h"
#include "support/HeadlessProcess.h"

namespace {
using headless_test::HeadlessProcess;
using headless_test::kLogLine;

const QString kProgram = QStringLiteral(KORVEL_PROGRAM);
const QString kStarted = QStringLiteral("started without a window");

// Every line is a log line, but for the report trace that --trace adds.
void expectOnlyLogLines(const QStringList& lines) {
  for (const QString& line : lines) {
    if (line.startsWith("trace ")) continue;
    EXPECT_TRUE(kLogLine.match(line).hasMatch()) << line.toStdString();
  }
}

struct SignalCase {
  int number;
  const char* name;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class SessionEnd : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SessionEnd, EachSignalEndsTheRunThroughTheEndOfSessionWithExitCode0) {
  HeadlessProcess run;
  ASSERT_TRUE(run.start(kProgram, {"--headless", "--simulate"}));
  ASSERT_TRUE(run.waitForLine(kStarted, 5000)) << run.lines().join('\n').toStdString();
  ASSERT_TRUE(run.waitForLine("adapter census: ", 5000));
  run.signal(GetParam().number);
  EXPECT_EQ(run.waitForExit(5000), 0);
  EXPECT_TRUE(run.waitForLine(QString(GetParam().name) + ": end of session", 0)) << run.lines().join('\n').toStdString();
  ASSERT_FALSE(run.lines().isEmpty());
  EXPECT_TRUE(run.lines().last().endsWith(" ended"));
  expectOnlyLogLines(run.lines());
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionEnd,
                         ::testing::Values(SignalCase{SIGTERM, "SIGTERM"}, SignalCase{SIGHUP, "SIGHUP"},
                                           SignalCase{SIGINT, "SIGINT"}),
                         [](const auto& param) { return std::string(param.param.name); });

// The window program without a display says so once and runs as `korvel --headless` would,
// where Qt would end it with SIGABRT.
struct NoDisplayCase {
  const char* name;
  const char* display;  // DISPLAY, or none
  const char* why;
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }

class NoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, TheWindowProgramSaysSoInOneLineAndRunsWithoutAWindow) {
  HeadlessProcess run;
  run.withoutQtPlatform();
  if (GetParam().display) run.useDisplay(GetParam().display);
  ASSERT_TRUE(run.start(kProgram, {"--simulate"}));
  ASSERT_TRUE(run.waitForLine(kStarted, 5000)) << run.lines().join('\n').toStdString();
  EXPECT_EQ(run.lines().first(), QString("korvel: no display (%1): running without a window, as korvel --headless")
                                     .arg(GetParam().why));
  EXPECT_TRUE(run.executable().endsWith("/korvel-headless")) << run.executable().toStdString();
  EXPECT_TRUE(run.waitForLine("adapter census: ", 5000));
  run.signal(SIGTERM);
  EXPECT_EQ(run.waitForExit(5000), 0);
  EXPECT_TRUE(run.waitForLine("SIGTERM: end of session", 0)) << run.lines().join('\n').toStdString();
  EXPECT_EQ(run.lines().filter("no display").size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, NoDisplay,
    ::testing::Values(NoDisplayCase{"Unset", nullptr, "DISPLAY and WAYLAND_DISPLAY are not set"},
                      NoDisplayCase{"XDisplayNobodyServes", ":5917", "the X display \":5917\" does not answer"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(HeadlessRun, TheWindowProgramWithBadArgumentsEndsWithExitCode2AlsoWithoutADisplay) {
  HeadlessProcess run;
  run.withoutQtPlatform();
  ASSERT_TRUE(run.start(kProgram, {"--no-such-option"}));
  EXPECT_EQ(run.waitForExit(5000), 2);
}

TEST(HeadlessRun, StartLogsTheSettingsItAppliedAndTheProbeHostGiven) {
  HeadlessProcess run;
  ASSERT_TRUE(run.start(kProgram, {"--headless", "--simulate", "--ping", "127.0.0.1"}));
  EXPECT_TRUE(run.waitForLine("setting: \"Посылать сообщение KV о корректном отключении\" off", 5000));
  EXPECT_TRUE(run.waitForLine("probe host: \"127.0.0.1\", every 3 s", 5000));
  EXPECT_FALSE(run.waitForLine(" ended", 1500)) << "runs until it is told to end";
  run.signal(SIGTERM);
  EXPECT_EQ(run.waitForExit(5000), 0);
}

TEST(HeadlessRun, SecondStartInTheSameSessionIsRefusedWithoutAQuestionAndTheFirstRunsOn) {
  HeadlessProcess first;
  ASSERT_TRUE(first.start(kProgram, {"--headless", "--simulate"}));
  ASSERT_TRUE(first.waitForLine(kStarted, 5000));
  ASSERT_TRUE(first.waitForLine("adapter census: ", 5000));

  HeadlessProcess second;
  second.shareSessionWith(first);
  ASSERT_TRUE(second.start(kProgram, {"--headless", "--simulate"}));
  EXPECT_EQ(second.waitForExit(5000), 0);
  EXPECT_TRUE(second.waitForLine("message: Информация: \"Программа уже запущена\"", 0))
      << second.lines().join('\n').toStdString();

  first.signal(SIGTERM);
  EXPECT_EQ(first.waitForExit(5000), 0);
  EXPECT_TRUE(first.waitForLine("SIGTERM: end of session", 0));
}

// `korvel --headless` runs korvel-headless, but the autostart entry names the program the user
// starts, korvel; an entry for korvel-headless that an earlier version left is removed.
TEST(HeadlessRun, TheAutostartEntryNamesKorvelAndAStrayHeadlessEntryGoes) {
  HeadlessProcess run;
  run.writeSettings("[KV_Win_load]\r\nCheckboxVal=1\r\n");
  const std::string program = QFileInfo(kProgram).canonicalFilePath().toStdString();
  const std::string headless = QFileInfo(kProgram).canonicalPath().toStdString() + "/korvel-headless";
  const QString autostart = run.configDir() + "/autostart/";
  QDir().mkpath(autostart);
  const QString stray = autostart + QString::fromStdString(platform::linux_::XdgAutostart::entryFileName(headless));
  {
    QFile file(stray);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(platform::linux_::XdgAutostart::entryText(headless).c_str());
  }
  ASSERT_TRUE(run.start(kProgram, {"--headless", "--simulate"}));
  ASSERT_TRUE(run.waitForLine("adapter census: ", 5000)) << run.lines().join('\n').toStdString();
  EXPECT_TRUE(run.executable().endsWith("/korvel-headless"));
  const QStringList entries = QDir(autostart).entryList(QDir::Files);
  EXPECT_EQ(entries, QStringList{QString::fromStdString(platform::linux_::XdgAutostart::entryFileName(program))});
  QFile entry(autostart + entries.value(0));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  EXPECT_EQ(entry.readAll().toStdString(), platform::linux_::XdgAutostart::entryText(program));
  run.signal(SIGTERM);
  EXPECT_EQ(run.waitForExit(5000), 0);
}

// What the run shows once the simulated device, the device link, the settings file and the probe
// are in: enabled by configuring with -DKORVEL_HEADLESS_EXPECT_CORE=ON.
class HeadlessRunWithCore : public ::testing::Test {
 protected:
  void SetUp() override {
#if !KORVEL_HEADLESS_EXPECT_CORE
    GTEST_SKIP() << "the simulated device and the core handlers are expected with -DKORVEL_HEADLESS_EXPECT_CORE=ON";
#endif
  }
};

TEST_F(HeadlessRunWithCore, SimulatedDeviceLinksFeedsAndSendsItsStatistics) {
  HeadlessProcess run;
  ASSERT_TRUE(run.start(kProgram, {"--headless", "--simulate", "--trace"}));
  EXPECT_TRUE(run.waitForLine("link up: \"Связь с прибором найдена.\" device 1 of 1, \"HID KORVEL\"", 5000))
      << run.lines().join('\n').toStdString();
  EXPECT_TRUE(run.waitForLine("device firmware version: ", 3000));
  EXPECT_TRUE(run.waitForLine("statistics: ", 3000));
  // Heartbeats every 500 ms: a few seconds give several written reports.
  run.waitForLine("never printed", 2500);
  EXPECT_GE(run.lines().filter(QRegularExpression("^trace \\d+ out ")).size(), 4);
  run.signal(SIGTERM);
  EXPECT_EQ(run.waitForExit(5000), 0);
  expectOnlyLogLines(run.lines());
}

TEST_F(HeadlessRunWithCore, EndOfSessionSendsTheShutdownNoticeWhenTheSettingAsksForIt) {
  HeadlessProcess run;
  run.writeSettings("[Message_KV_Correct]\r\nCheckboxVal=1\r\n");
  ASSERT_TRUE(run.start(kProgram, {"--headless", "--simulate", "--trace"}));
  ASSERT_TRUE(run.waitForLine("link up: ", 5000)) << run.lines().join('\n').toStdString();
  run.signal(SIGTERM);
  EXPECT_EQ(run.waitForExit(5000), 0);
  EXPECT_TRUE(run.waitForLine("SIGTERM: end of session, shutdown notice sent", 0));
  // The ShutdownNotice frame (19, 47) behind report ID 0.
  const QStringList written = run.lines().filter(QRegularExpression("^trace \\d+ out "));
  bool notice = false;
  for (QString line : written) {
    line.remove(QRegularExpression("^trace \\d+ out ")).remove(' ');
    if (line.startsWith("00132f", Qt::CaseInsensitive)) notice = true;
  }
  EXPECT_TRUE(notice) << run.lines().join('\n').toStdString();
}

TEST_F(HeadlessRunWithCore, ProbeOfTheLoopbackHostLogsItsLines) {
  HeadlessProcess run;
  ASSERT_TRUE(run.start(kProgram, {"--headless", "--simulate", "--ping", "127.0.0.1"}));
  EXPECT_TRUE(run.waitForLine(QRegularExpression("probe: 127\\.0\\.0\\.1 .* mc \\[ "), 8000))
      << run.lines().join('\n').toStdString();
  run.signal(SIGTERM);
  EXPECT_EQ(run.waitForExit(5000), 0);
}

}  // namespace
