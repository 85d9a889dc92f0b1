// How the program without a window ends, row by row of its rule: systemd stopping its unit while
// the machine runs is the user's close (DisableWatchdog), everything else is the end of the session
// (the ShutdownNotice, since the setting asks for it here). systemd's manager and logind are
// python-dbusmock services on private buses; the frames are read from the report trace.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <optional>

#include "platform/linux/ServiceStop.h"
#include "support/HeadlessProcess.h"
#include "support/PrivateBus.h"

namespace {
using headless_test::HeadlessProcess;
using headless_test::PrivateBus;

enum class Frame { DisableWatchdog, ShutdownNotice };

// The frames other than Heartbeats written from the first line that matches `after` on.
std::vector<Frame> endFramesAfter(HeadlessProcess& run, const QString& after) {
  std::vector<Frame> frames;
  bool from = false;
  for (QString line : run.lines()) {
    if (line.contains(after)) from = true;
    if (!from || !line.startsWith("trace ") || !line.contains(" out ")) continue;
    line.remove(QRegularExpression("^trace \\d+ out ")).remove(' ');
    // Behind report ID 0: DisableWatchdog (60, 65, 60), the ShutdownNotice (19, 47) with nothing
    // after it (the Heartbeat carries its date there).
    if (line.startsWith("003C413C", Qt::CaseInsensitive))
      frames.push_back(Frame::DisableWatchdog);
    else if (line.startsWith("00132F", Qt::CaseInsensitive) && line.mid(6).count('0') == line.size() - 6)
      frames.push_back(Frame::ShutdownNotice);
  }
  return frames;
}

struct Row {
  const char* name;
  bool unit;                            // $INVOCATION_ID set
  bool userManager;                     // $MANAGERPID set: the manager is on the user's bus
  const char* systemState;              // the manager's SystemState; null: no manager answers
  const char* unitState;                // the unit's ActiveState
  bool preparing;                       // logind's PreparingForShutdown
  int signal;
  Frame frame;
  const char* logged;                   // after "SIGxxx: "
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

class ServiceStopRule : public ::testing::TestWithParam<Row> {};

// A bus address where something listens but never answers: the bound must end the wait.
class SilentSocket {
 public:
  SilentSocket() {
    path_ = dir_.path() + "/bus";
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path_.toStdString().copy(addr.sun_path, sizeof addr.sun_path - 1);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 8) != 0) fd_ = -1;
  }
  ~SilentSocket() {
    if (fd_ >= 0) close(fd_);
  }
  QString address() const { return "unix:path=" + path_; }

 private:
  QTemporaryDir dir_;
  QString path_;
  int fd_ = -1;
};

TEST_P(ServiceStopRule, EachRowSendsItsFrameAndEndsWithExitCode0) {
  const Row& row = GetParam();
  // The system bus always has logind (the ticked setting holds its delay lock); the manager is on
  // it or on the user's bus.
  PrivateBus systemBus;
  const QString logindParameters = QString("{\"PreparingForShutdown\": %1}").arg(row.preparing ? "true" : "false");
  if (!systemBus.addMock("logind", logindParameters, "org.freedesktop.login1")) GTEST_SKIP() << systemBus.unavailable().toStdString();
  std::optional<PrivateBus> userBus;
  if (row.userManager) userBus.emplace();
  SilentSocket silent;
  if (row.systemState) {
    PrivateBus& managerBus = row.userManager ? *userBus : systemBus;
    const QString parameters = QString("{\"SystemState\": \"%1\", \"ActiveState\": \"%2\"}").arg(row.systemState, row.unitState);
    if (!managerBus.addMock(KORVEL_SYSTEMD_MANAGER_TEMPLATE, parameters, "org.freedesktop.systemd1"))
      GTEST_SKIP() << managerBus.unavailable().toStdString();
  }

  HeadlessProcess run;
  run.writeSettings("[Message_KV_Correct]\r\nCheckboxVal=1\r\n");
  run.setEnvironment("DBUS_SYSTEM_BUS_ADDRESS", row.systemState || row.unit == false ? systemBus.address() : silent.address());
  if (row.userManager) {
    run.setEnvironment("DBUS_SESSION_BUS_ADDRESS", userBus->address());
    run.setEnvironment("MANAGERPID", "1");
  }
  if (row.unit) run.setEnvironment("INVOCATION_ID", "0123456789abcdef0123456789abcdef");
  ASSERT_TRUE(run.start(QStringLiteral(KORVEL_HEADLESS_PROGRAM), {"--simulate", "--trace"}));
  ASSERT_TRUE(run.waitForLine("link up: ", 5000)) << run.lines().join('\n').toStdString();
  run.waitForLine("never printed", 700);  // a Heartbeat or two; the delay lock taken
  QElapsedTimer sinceSignal;
  sinceSignal.start();
  run.signal(row.signal);
  EXPECT_EQ(run.waitForExit(5000), 0);
  // A bus that does not answer holds the end up no longer than the bound (and a little).
  EXPECT_LT(sinceSignal.elapsed(), platform::linux_::ServiceStopQuery::kBoundMs + 1500);
  const QString signalName = row.signal == SIGINT ? "SIGINT" : "SIGTERM";
  const QString said = signalName + ": " + row.logged;
  EXPECT_TRUE(run.waitForLine(said, 0)) << "wanted: " << said.toStdString() << "\n"
                                        << run.lines().join('\n').toStdString();
  EXPECT_EQ(endFramesAfter(run, signalName + ": "), std::vector<Frame>{row.frame}) << run.lines().join('\n').toStdString();
  EXPECT_TRUE(run.lines().last().endsWith(" ended"));
}

const char* const kClosed = "the service is stopped (systemd stops the program's unit while the machine runs): closed "
                            "as by \"Закрыть программу\", the device's watchdog disabled";
const char* const kUserClosed = "the service is stopped (the user's service manager stops the program's unit while the "
                                "machine runs): closed as by \"Закрыть программу\", the device's watchdog disabled";

INSTANTIATE_TEST_SUITE_P(
    Rows, ServiceStopRule,
    ::testing::Values(
        // `systemctl stop korvel-headless`, `apt-get remove`: the system unit stopped, nothing going down.
        Row{"SystemUnitStop", true, false, "running", "deactivating", false, SIGTERM, Frame::DisableWatchdog, kClosed},
        // `systemctl --user stop korvel` in a session that goes on.
        Row{"UserUnitStop", true, true, "running", "deactivating", false, SIGTERM, Frame::DisableWatchdog, kUserClosed},
        // The user's last session ends: the user's manager goes down (exit.target pulls shutdown.target).
        Row{"Logout", true, true, "stopping", "deactivating", false, SIGTERM, Frame::ShutdownNotice,
            "end of session (the user's service manager is going down (the end of the user's session)), shutdown notice sent"},
        // `systemctl poweroff` straight to systemd: shutdown.target queued, the unit stopped for it.
        Row{"Poweroff", true, false, "stopping", "deactivating", false, SIGTERM, Frame::ShutdownNotice,
            "end of session (the system is going down), shutdown notice sent"},
        // A reboot through logind: it prepares the shutdown before systemd has queued its job.
        Row{"Reboot", true, false, "running", "deactivating", true, SIGTERM, Frame::ShutdownNotice,
            "end of session (logind prepares the shutdown), shutdown notice sent"},
        // `kill PID` from a shell: the unit stays active.
        Row{"KillFromAShell", true, false, "running", "active", false, SIGTERM, Frame::ShutdownNotice,
            "end of session (the program's unit is active: not stopped by systemd), shutdown notice sent"},
        // `kill PID` of a program started from a terminal: no unit, no bus asked.
        Row{"KillOutsideAUnit", false, false, nullptr, nullptr, false, SIGTERM, Frame::ShutdownNotice,
            "end of session, shutdown notice sent"},
        // Ctrl+C in a terminal: SIGINT is never systemd's stop.
        Row{"CtrlC", true, false, "running", "deactivating", false, SIGINT, Frame::ShutdownNotice,
            "end of session, shutdown notice sent"},
        // A system bus that never answers: the bound decides, the end of the session.
        Row{"SilentBus", true, false, nullptr, nullptr, false, SIGTERM, Frame::ShutdownNotice,
            "end of session (systemd did not say what becomes of the program's unit), shutdown notice sent"}),
    [](const auto& param) { return std::string(param.param.name); });

// The rule itself, fact by fact.
TEST(ServiceStopJudge, OnlyTheUnitsOwnStopWhileEverythingRunsIsTheExplicitClose) {
  using platform::linux_::judgeServiceStop;
  EXPECT_TRUE(judgeServiceStop("deactivating", "running", false, false).explicitStop);
  EXPECT_TRUE(judgeServiceStop("deactivating", "degraded", false, true).explicitStop);
  EXPECT_FALSE(judgeServiceStop("deactivating", "stopping", false, false).explicitStop);
  EXPECT_FALSE(judgeServiceStop("deactivating", "running", true, false).explicitStop);
  EXPECT_FALSE(judgeServiceStop("active", "running", false, false).explicitStop);
  EXPECT_FALSE(judgeServiceStop(std::nullopt, "running", false, false).explicitStop);
  EXPECT_FALSE(judgeServiceStop("deactivating", std::nullopt, false, false).explicitStop);
  EXPECT_FALSE(judgeServiceStop("deactivating", "running", std::nullopt, false).explicitStop);
}

}  // namespace
