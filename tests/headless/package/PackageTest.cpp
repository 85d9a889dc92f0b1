// The two Debian packages that CPack builds from the build tree: korvel-headless stands alone
// (no Qt), korvel depends on it; each holds its own files and the Depends of its own programs, and
// the system unit passes systemd's own checks.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/InstalledFiles.h"

namespace {

QString output(const QString& program, const QStringList& args, int* exitCode = nullptr) {
  QProcess p;
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.start(program, args);
  if (!p.waitForFinished(90000)) return {};
  if (exitCode) *exitCode = p.exitCode();
  return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

// The packages are built once for all cases.
class DebianPackages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    out_ = new QTemporaryDir;
    int code = -1;
    log_ = output(KORVEL_CPACK, {"-G", "DEB", "--config", KORVEL_BUILD_DIR "/CPackConfig.cmake", "-B", out_->path()}, &code);
    if (code != 0) log_ = "cpack failed:\n" + log_;
  }
  static void TearDownTestSuite() {
    delete out_;
    out_ = nullptr;
  }
  void SetUp() override { ASSERT_FALSE(log_.startsWith("cpack failed")) << log_.toStdString(); }

  static QString deb(const QString& package) {
    const QStringList found = QDir(out_->path()).entryList({package + "_*.deb"}, QDir::Files);
    return found.size() == 1 ? out_->path() + "/" + found.first() : QString();
  }
  // The package's files unpacked under a folder of their own.
  static QString unpacked(const QString& package) {
    const QString root = out_->path() + "/root-" + package;
    if (!QDir(root).exists()) output("dpkg-deb", {"-x", deb(package), root});
    return root;
  }

  static QTemporaryDir* out_;
  static QString log_;
};
QTemporaryDir* DebianPackages::out_ = nullptr;
QString DebianPackages::log_;

struct PackageCase {
  const char* package;
  std::vector<std::string> files;
  std::vector<const char*> depends;
  std::vector<const char*> mustNotDepend;
};

TEST_F(DebianPackages, EachHoldsItsOwnFilesAndDependsOnWhatItsProgramsLink) {
  const std::vector<PackageCase> cases = {
      {"korvel-headless", headless_test::headlessFiles(KORVEL_SOURCE_DIR), {"libsystemd0", "libudev1"}, {"libqt6", "korvel"}},
      {"korvel", headless_test::windowFiles(), {"libqt6core6", "libqt6widgets6", "korvel-headless (= "}, {}},
  };
  for (const PackageCase& c : cases) {
    SCOPED_TRACE(c.package);
    const QString file = deb(c.package);
    ASSERT_FALSE(file.isEmpty()) << log_.toStdString();
    const QString contents = output("dpkg", {"-c", file});
    QStringList held;
    for (const QString& line : contents.split('\n', Qt::SkipEmptyParts))
      if (!line.endsWith('/')) held << line.section(' ', -1).mid(QStringLiteral("./usr/").size());
    QStringList expected;
    for (const std::string& f : c.files) expected << QString::fromStdString(f);
    held.sort();
    expected.sort();
    EXPECT_EQ(held, expected) << contents.toStdString();

    const QString depends = output("dpkg-deb", {"-f", file, "Depends"});
    for (const char* d : c.depends) EXPECT_TRUE(depends.contains(d)) << d << " in " << depends.toStdString();
    for (const char* d : c.mustNotDepend)
      EXPECT_FALSE(depends.contains(QRegularExpression(QString("(^|, )") + d))) << d << " in " << depends.toStdString();
  }
}

TEST_F(DebianPackages, UnitsStartTheProgramWithoutAWindow) {
  const QString root = unpacked("korvel-headless");
  for (const char* unit : {"/usr/lib/systemd/user/korvel.service", "/usr/lib/systemd/system/korvel-headless.service"}) {
    QFile f(root + unit);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << unit;
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("\nExecStart=/usr/bin/korvel-headless\n")) << unit;
    EXPECT_TRUE(text.contains("\nType=notify\n")) << unit;
    EXPECT_TRUE(text.contains(QRegularExpression("\nWatchdogSec=\\d+s\n"))) << unit;
  }
}

// systemd reads the unit with the machine's own units beside it (its targets and slices), in a
// root that holds the package's files, so that the program it names is found there.
TEST_F(DebianPackages, SystemUnitPassesSystemdVerifyAndItsSecurityScoreStaysLow) {
  const QString root = unpacked("korvel-headless");
  const QString units = root + "/usr/lib/systemd/system";
  QDirIterator it("/usr/lib/systemd/system", QDir::Files | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString target = units + "/" + it.fileName();
    if (!QFile::exists(target) && !QFileInfo(path).isSymLink()) QFile::copy(path, target);
  }
  int code = -1;
  const QString verify = output("systemd-analyze", {"verify", "--root=" + root, "korvel-headless.service"}, &code);
  EXPECT_EQ(code, 0) << verify.toStdString();
  // Unknown keys and values that cannot be parsed are only warnings: none may be there.
  EXPECT_FALSE(verify.contains("korvel-headless.service")) << verify.toStdString();

  const QString security =
      output("systemd-analyze", {"security", "--offline=yes", "--root=" + root, "korvel-headless.service"}, &code);
  const QRegularExpressionMatch score = QRegularExpression("Overall exposure level for korvel-headless.service: ([0-9.]+)").match(security);
  ASSERT_TRUE(score.hasMatch()) << security.toStdString();
  // systemd rates 0 (locked down) to 10 (exposed); below 2 is what it calls "OK".
  EXPECT_LT(score.captured(1).toDouble(), 2.0) << security.toStdString();
  std::printf("systemd-analyze security: %s\n", score.captured(1).toUtf8().constData());
}

}  // namespace
