#include "support/HeadlessProcess.h"

#include <signal.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include "tests/support/Unwritable.h"

namespace headless_test {

HeadlessProcess::HeadlessProcess() : runtimeDir_(runtime_.path()) {
  process_.setProcessChannelMode(QProcess::SeparateChannels);
  process_.setStandardOutputFile(QProcess::nullDevice());
  process_.setReadChannel(QProcess::StandardError);
}

HeadlessProcess::~HeadlessProcess() {
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(5000);
  }
  if (!readOnlySettings_.isEmpty()) korvel_test::makeWritable(readOnlySettings_.toStdString());
}

bool HeadlessProcess::makeSettingsReadOnly() {
  readOnlySettings_ = config_.path() + "/korvel/KV.ini";
  return korvel_test::makeUnwritable(readOnlySettings_.toStdString());
}

void HeadlessProcess::writeSettings(const std::string& iniText) {
  QDir(config_.path()).mkpath("korvel");
  QFile file(config_.path() + "/korvel/KV.ini");
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(iniText.data(), static_cast<qint64>(iniText.size()));
}

void HeadlessProcess::shareSessionWith(const HeadlessProcess& other) { runtimeDir_ = other.runtimeDir_; }

bool HeadlessProcess::start(const QString& program, const QStringList& args) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_RUNTIME_DIR", runtimeDir_);
  env.insert("XDG_CONFIG_HOME", config_.path());
  env.remove("JOURNAL_STREAM");  // the lines must come to this pipe, not to a journal
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  if (noQtPlatform_) env.remove("QT_QPA_PLATFORM");
  if (!display_.isEmpty()) env.insert("DISPLAY", display_);
  // Whatever systemd gave the test runner is not the program's: a test sets what its case needs.
  for (const char* name : {"INVOCATION_ID", "MANAGERPID", "NOTIFY_SOCKET", "WATCHDOG_USEC", "WATCHDOG_PID"})
    env.remove(name);
  for (const auto& [name, value] : extraEnvironment_)
    if (value.isEmpty())
      env.remove(name);
    else
      env.insert(name, value);
  process_.setProcessEnvironment(env);
  if (pendingSignal_ != 0) {
    // Runs in the child between fork and exec; the held signal and the mask survive the exec.
    process_.setChildProcessModifier([number = pendingSignal_] {
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, number);
      sigprocmask(SIG_BLOCK, &set, nullptr);
      raise(number);
    });
  }
  process_.start(program, args);
  return process_.waitForStarted(5000);
}

void HeadlessProcess::readAvailable() {
  partial_ += QString::fromUtf8(process_.readAllStandardError());
  qsizetype end;
  while ((end = partial_.indexOf('\n')) >= 0) {
    lines_.append(partial_.left(end));
    partial_.remove(0, end + 1);
  }
}

bool HeadlessProcess::waitForLine(const QRegularExpression& pattern, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  qsizetype checked = 0;
  for (;;) {
    readAvailable();
    for (; checked < lines_.size(); ++checked)
      if (pattern.match(lines_[checked]).hasMatch()) return true;
    if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) return false;
    process_.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 100)));
  }
}

void HeadlessProcess::signal(int number) {
  if (process_.state() != QProcess::NotRunning) ::kill(static_cast<pid_t>(process_.processId()), number);
}

int HeadlessProcess::waitForExit(int timeoutMs) {
  const bool finished = process_.state() == QProcess::NotRunning || process_.waitForFinished(timeoutMs);
  readAvailable();
  if (!partial_.isEmpty()) lines_.append(std::exchange(partial_, QString()));
  if (!finished || process_.exitStatus() != QProcess::NormalExit) return -1;
  return process_.exitCode();
}

const QStringList& HeadlessProcess::lines() {
  readAvailable();
  return lines_;
}

QString HeadlessProcess::executable() const {
  return QFileInfo(QStringLiteral("/proc/%1/exe").arg(process_.processId())).symLinkTarget();
}

}  // namespace headless_test
