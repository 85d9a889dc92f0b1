// The Debian package built with CPack from the build tree: its files, its unit and its Depends.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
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

TEST(DebianPackage, HoldsTheProgramEntryIconsRuleAndUnitAndDependsOnItsLibraries) {
  QTemporaryDir out;
  ASSERT_TRUE(out.isValid());
  int code = -1;
  const QString log = output(KORVEL_CPACK, {"-G", "DEB", "--config", KORVEL_BUILD_DIR "/CPackConfig.cmake", "-B", out.path()}, &code);
  ASSERT_EQ(code, 0) << log.toStdString();
  const QStringList debs = QDir(out.path()).entryList({"korvel_*.deb"}, QDir::Files);
  ASSERT_EQ(debs.size(), 1) << log.toStdString();
  const QString deb = out.path() + "/" + debs.first();

  const QString contents = output("dpkg", {"-c", deb}, &code);
  ASSERT_EQ(code, 0) << contents.toStdString();
  for (const std::string& file : headless_test::installedFiles(KORVEL_SOURCE_DIR))
    EXPECT_TRUE(contents.contains(" ./usr/" + QString::fromStdString(file) + "\n")) << file << "\n" << contents.toStdString();

  const QString depends = output("dpkg-deb", {"-f", deb, "Depends"});
  for (const char* library : {"libqt6core6", "libsystemd0", "qt6-translations-l10n"}) EXPECT_TRUE(depends.contains(library)) << depends.toStdString();

  const QString root = out.path() + "/root";
  ASSERT_EQ((output("dpkg-deb", {"-x", deb, root}, &code), code), 0);
  QFile unit(root + "/usr/lib/systemd/user/korvel.service");
  ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(unit.readAll()).contains("\nExecStart=/usr/bin/korvel --headless\n"));
}

}  // namespace
