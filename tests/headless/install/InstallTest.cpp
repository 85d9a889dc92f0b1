// cmake --install into a prefix of the test's own, and the installed program run from there.
#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "support/HeadlessProcess.h"
#include "support/InstalledFiles.h"

namespace {

TEST(Install, AnyPrefixGetsEveryFileAndTheInstalledProgramRunsHeadless) {
  QTemporaryDir prefix;
  ASSERT_TRUE(prefix.isValid());
  QProcess install;
  install.setProcessChannelMode(QProcess::MergedChannels);
  install.start(KORVEL_CMAKE, {"--install", KORVEL_BUILD_DIR, "--prefix", prefix.path()});
  ASSERT_TRUE(install.waitForFinished(60000));
  ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

  for (const std::string& file : headless_test::installedFiles(KORVEL_SOURCE_DIR))
    EXPECT_TRUE(QFile::exists(prefix.path() + "/" + QString::fromStdString(file))) << file;

  // The units and the desktop entry name the programs where they were installed.
  const QString program = prefix.path() + "/bin/korvel";
  for (const char* unitPath : {"/lib/systemd/user/korvel.service", "/lib/systemd/system/korvel-headless.service"}) {
    QFile unit(prefix.path() + unitPath);
    ASSERT_TRUE(unit.open(QIODevice::ReadOnly)) << unitPath;
    EXPECT_TRUE(QString::fromUtf8(unit.readAll()).contains("\nExecStart=" + program + "-headless\n")) << unitPath;
  }
  QFile entry(prefix.path() + "/" + QString::fromStdString(headless_test::kDesktopEntry));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(entry.readAll()).contains("\nExec=" + program + "\n"));

  headless_test::HeadlessProcess run;
  ASSERT_TRUE(run.start(program, {"--headless", "--simulate", "--metrics", "0"}));
  ASSERT_TRUE(run.waitForLine("started without a window, on the simulated device", 5000))
      << run.lines().join('\n').toStdString();
  ASSERT_TRUE(run.waitForLine("adapter census: ", 5000));
  // The metrics module found in the installed private folder, from the program's own path.
  EXPECT_TRUE(run.waitForLine("metrics at http://127.0.0.1:", 5000)) << run.lines().join('\n').toStdString();
  // `korvel --headless` handed the process over to the program linked to no Qt library.
  EXPECT_EQ(run.executable(), prefix.path() + "/bin/korvel-headless");
  run.waitForLine("never printed", 1500);  // runs a little while
  run.signal(SIGTERM);
  EXPECT_EQ(run.waitForExit(5000), 0);
  EXPECT_TRUE(run.lines().last().endsWith(" ended")) << run.lines().join('\n').toStdString();
}

}  // namespace
