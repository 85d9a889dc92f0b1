#include "support/PrivateBus.h"

#include <unistd.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>

namespace headless_test {

PrivateBus::PrivateBus() {
  if (access("/usr/bin/dbus-daemon", X_OK) != 0 || access("/usr/bin/python3", X_OK) != 0 ||
      access("/usr/bin/dbus-send", X_OK) != 0) {
    why_ = "dbus-daemon, dbus-send or python3 missing";
    return;
  }
  daemon_.setProgram("/usr/bin/dbus-daemon");
  daemon_.setArguments({"--session", "--nofork", "--nopidfile", "--address=unix:tmpdir=/tmp", "--print-address=1"});
  daemon_.setStandardErrorFile(QProcess::nullDevice());
  daemon_.start();
  if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000)) {
    why_ = "dbus-daemon gave no address";
    return;
  }
  address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
  for (auto& mock : mocks_) {
    mock->terminate();
    if (!mock->waitForFinished(3000)) mock->kill();
    mock->waitForFinished(1000);
  }
  if (daemon_.state() != QProcess::NotRunning) {
    daemon_.terminate();
    if (!daemon_.waitForFinished(3000)) daemon_.kill();
    daemon_.waitForFinished(1000);
  }
}

bool PrivateBus::hasOwner(const QString& name) {
  QProcess ask;
  ask.start("/usr/bin/dbus-send", {"--bus=" + address_, "--print-reply", "--dest=org.freedesktop.DBus",
                                   "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name});
  return ask.waitForFinished(2000) && ask.readAllStandardOutput().contains("boolean true");
}

bool PrivateBus::addMock(const QString& templ, const QString& parametersJson, const QString& name) {
  if (!why_.isEmpty()) return false;
  auto mock = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DBUS_SYSTEM_BUS_ADDRESS", address_);
  mock->setProcessEnvironment(env);
  mock->setStandardOutputFile(QProcess::nullDevice());
  mock->setStandardErrorFile(QProcess::nullDevice());
  mock->start("/usr/bin/python3", {"-m", "dbusmock", "--system", "--template", templ, "-p", parametersJson});
  if (!mock->waitForStarted(5000)) {
    why_ = "python3 -m dbusmock did not start";
    return false;
  }
  mocks_.push_back(std::move(mock));
  for (QDeadlineTimer deadline(15000); !hasOwner(name); QThread::msleep(20))
    if (deadline.hasExpired() || mocks_.back()->state() == QProcess::NotRunning) {
      why_ = "the " + templ + " mock did not come up (python3-dbusmock?)";
      return false;
    }
  return true;
}

}  // namespace headless_test
