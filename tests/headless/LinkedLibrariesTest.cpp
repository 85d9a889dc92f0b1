// The program without a window loads no Qt library and no ICU: on a rig or server without a
// desktop they are not installed, and they would be most of its memory. Nor the metrics'
// libraries, nor the shared C++ runtime they need: the metrics module brings them only into a run
// that asks for metrics (the program links its own C++ runtime). Nor the maths library, which
// nothing of the program calls but costs a third of a megabyte resident when loaded. Nor
// libsystemd with the compression and crypto libraries it brings: it is loaded only once the
// system bus is needed (the shutdown delay lock, a reboot).
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

namespace {

TEST(HeadlessProgram, LoadsNoQtNoIcuNoMetricsLibraryNoLibsystemdAndNoSharedCppRuntime) {
  QProcess ldd;
  ldd.start("ldd", {QStringLiteral(KORVEL_HEADLESS_PROGRAM)});
  ASSERT_TRUE(ldd.waitForFinished(30000));
  ASSERT_EQ(ldd.exitCode(), 0) << ldd.readAllStandardError().toStdString();
  const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
  ASSERT_TRUE(libraries.contains("libc.so")) << libraries.toStdString();  // ldd really listed them
  for (const char* unwanted : {"libQt", "libicu", "prometheus", "civetweb", "libsystemd", "libgcrypt"})
    EXPECT_FALSE(libraries.contains(unwanted)) << unwanted << "\n" << libraries.toStdString();
  // A sanitizer's runtime brings these itself, whatever the program links.
  if (libraries.contains(QRegularExpression("lib[at]san|libubsan"))) return;
  for (const char* unwanted : {"libstdc++.so", "libgcc_s", "libm.so"})
    EXPECT_FALSE(libraries.contains(unwanted)) << unwanted << "\n" << libraries.toStdString();
}

}  // namespace
