// The headless program with --metrics, run as a process: a port in use is reported and the
// program goes on feeding the device; served metrics follow the device, and clients that send
// malformed or huge requests neither stop the scrapes nor the Heartbeats. The metrics module is
// found in the program's own places only; one that is missing or no module of this program is
// reported and the program goes on without metrics.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <thread>

#include "support/HeadlessProcess.h"
#include "support/Loopback.h"
#include "support/TextFormat.h"

namespace {
using headless_test::HeadlessProcess;

const QString kProgram = QStringLiteral(KORVEL_HEADLESS_PROGRAM);

int heartbeatsTraced(HeadlessProcess& run) {
  int n = 0;
  for (QString line : run.lines().filter(QRegularExpression("^trace \\d+ out "))) {
    line.remove(QRegularExpression("^trace \\d+ out ")).remove(' ');
    // The Heartbeat (19, 47) with its date behind report ID 0; the ShutdownNotice has no date.
    if (line.startsWith("00132f", Qt::CaseInsensitive) && line.size() > 8) ++n;
  }
  return n;
}

TEST(HeadlessMetrics, APortInUseIsLoggedAndTheDeviceIsFedAllTheSame) {
  const metrics_test::BusyPort busy;
  HeadlessProcess run;
  ASSERT_TRUE(run.start(kProgram, {"--simulate", "--trace", "--metrics", QString::number(busy.port())}));
  EXPECT_TRUE(run.waitForLine("metrics: cannot listen on 127.0.0.1:" + QString::number(busy.port()), 5000))
      << run.lines().join('\n').toStdString();
  ASSERT_TRUE(run.waitForLine("link up: ", 5000));
  run.waitForLine("never printed", 2000);
  EXPECT_GE(heartbeatsTraced(run), 3);
  run.signal(SIGTERM);
  EXPECT_EQ(run.waitForExit(5000), 0);
}

TEST(HeadlessMetrics, ScrapesFollowTheDeviceWhileHostileClientsComeAndGo) {
  HeadlessProcess run;
  ASSERT_TRUE(run.start(kProgram, {"--simulate", "--trace", "--metrics", "0"}));
  const QRegularExpression serving("metrics at http://127\\.0\\.0\\.1:(\\d+)/metrics");
  ASSERT_TRUE(run.waitForLine(serving, 5000)) << run.lines().join('\n').toStdString();
  const int port = serving.match(run.lines().filter(serving).first()).captured(1).toInt();
  ASSERT_TRUE(run.waitForLine("statistics: ", 5000));
  run.waitForLine("never printed", 600);

  metrics_test::Exposition e = metrics_test::parseExposition(metrics_test::scrape(port));
  EXPECT_TRUE(e.errors.empty());
  EXPECT_EQ(e.value("korvel_device_linked"), 1);
  EXPECT_EQ(e.value("korvel_device_resets"), 3);
  const double heartbeatsBefore = e.value("korvel_heartbeats_total").value_or(0);
  EXPECT_GE(heartbeatsBefore, 1);

  // Four clients, each sending broken and oversized requests for a second.
  const std::string kBad[] = {"garbage\r\n\r\n", "GET /metrics HTTP/1.1\r\nX: " + std::string(1 << 20, 'x') + "\r\n\r\n",
                              "GET /" + std::string(50000, '/') + " HTTP/1.1\r\n\r\n", "GET /metrics HTTP/7.0\r\n\r\n"};
  std::vector<std::thread> clients;
  for (int c = 0; c < 4; ++c)
    clients.emplace_back([&kBad, port, c] {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      for (int i = c; std::chrono::steady_clock::now() < end && i < 2000; ++i)
        metrics_test::exchange("127.0.0.1", port, kBad[i % std::size(kBad)], 1000);
    });
  for (std::thread& t : clients) t.join();

  e = metrics_test::parseExposition(metrics_test::scrape(port));
  EXPECT_TRUE(e.errors.empty());
  EXPECT_EQ(e.value("korvel_device_linked"), 1);
  // About two Heartbeats a second went on meanwhile.
  EXPECT_GE(e.value("korvel_heartbeats_total").value_or(0), heartbeatsBefore + 1);
  run.signal(SIGTERM);
  EXPECT_EQ(run.waitForExit(5000), 0);
  EXPECT_GE(heartbeatsTraced(run), heartbeatsBefore + 1);
}

// The program copied into bin/ of a folder of the test's own, with what the case puts in the
// module's two places: beside it, and the installed folder.
// What a case may put in a module's place instead of a file.
constexpr const char* kFifo = "<fifo>";
constexpr const char* kFolder = "<folder>";

struct ModuleCase {
  const char* name;
  const char* beside;     // the file copied to bin/korvel-metrics.so; null: none
  const char* installed;  // the same for the installed folder
  const char* warning;    // what the warning says after "metrics: "; null: metrics are served
};

void PrintTo(const ModuleCase& c, std::ostream* out) { *out << c.name; }

class HeadlessModule : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(HeadlessModule, AMissingOrForeignModuleIsReportedAndTheDeviceIsFedAllTheSame) {
  const ModuleCase& c = GetParam();
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString bin = root.path() + "/bin";
  const QString installed = QDir::cleanPath(bin + "/" + KORVEL_METRICS_FROM_BIN);
  ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(installed));
  const QString program = bin + "/korvel-headless";
  ASSERT_TRUE(QFile::copy(kProgram, program));
  ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
  const auto place = [](const char* file, const QString& folder) {
    if (!file) return true;
    const QString target = folder + "/korvel-metrics.so";
    // A FIFO would block an open without O_NONBLOCK for ever; a folder is nobody's library.
    if (std::string(file) == kFifo) return mkfifo(target.toLocal8Bit().constData(), 0600) == 0;
    if (std::string(file) == kFolder) return QDir().mkpath(target);
    if (QFileInfo(file).isFile()) return QFile::copy(file, target);
    QFile text(target);  // not a library at all
    return text.open(QIODevice::WriteOnly) && text.write(file) > 0;
  };
  ASSERT_TRUE(place(c.beside, bin) && place(c.installed, installed));

  HeadlessProcess run;
  ASSERT_TRUE(run.start(program, {"--simulate", "--trace", "--metrics", "0"}));
  ASSERT_TRUE(run.waitForLine("link up: ", 5000)) << run.lines().join('\n').toStdString();
  run.waitForLine("never printed", 1500);
  const QStringList said = run.lines().filter("metrics");
  if (c.warning) {
    const QString warning = QString("metrics: ") + QString(c.warning).replace("ROOT", root.path());
    ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
    EXPECT_TRUE(said[0].contains(warning)) << said[0].toStdString() << "\nwanted: " << warning.toStdString();
    EXPECT_TRUE(said[0].endsWith("; going on without metrics")) << said[0].toStdString();
  } else {
    const QRegularExpression serving("metrics at http://127\\.0\\.0\\.1:(\\d+)/metrics");
    ASSERT_EQ(run.lines().filter(serving).size(), 1) << said.join('\n').toStdString();
    const int port = serving.match(run.lines().filter(serving).first()).captured(1).toInt();
    EXPECT_EQ(metrics_test::parseExposition(metrics_test::scrape(port)).value("korvel_device_linked"), 1);
  }
  EXPECT_GE(heartbeatsTraced(run), 2);
  run.signal(SIGTERM);
  EXPECT_EQ(run.waitForExit(5000), 0);
  EXPECT_TRUE(run.lines().last().endsWith(" ended")) << run.lines().join('\n').toStdString();
}

const std::string kInstalledPlace = QDir::cleanPath(QString("ROOT/bin/") + KORVEL_METRICS_FROM_BIN).toStdString();
const std::string kMissing = "no module korvel-metrics.so at ROOT/bin/korvel-metrics.so nor at " + kInstalledPlace +
                             "/korvel-metrics.so";

INSTANTIATE_TEST_SUITE_P(
    Places, HeadlessModule,
    ::testing::Values(ModuleCase{"Missing", nullptr, nullptr, kMissing.c_str()},
                      ModuleCase{"NotALibrary", "plain text\n", nullptr, "cannot load ROOT/bin/korvel-metrics.so: "},
                      ModuleCase{"NoEntry", KORVEL_FAKE_MODULE_NO_ENTRY, KORVEL_METRICS_MODULE,
                                 "ROOT/bin/korvel-metrics.so is no metrics module: "},
                      ModuleCase{"OtherVersion", KORVEL_FAKE_MODULE_OTHER_VERSION, nullptr,
                                 "ROOT/bin/korvel-metrics.so is a metrics module of another version of the program"},
                      ModuleCase{"Fifo", kFifo, KORVEL_METRICS_MODULE,
                                 "cannot load ROOT/bin/korvel-metrics.so: not a regular file"},
                      ModuleCase{"Folder", kFolder, nullptr, "cannot load ROOT/bin/korvel-metrics.so: not a regular file"},
                      ModuleCase{"Installed", nullptr, KORVEL_METRICS_MODULE, nullptr}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
