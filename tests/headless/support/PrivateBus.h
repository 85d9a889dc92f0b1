#pragma once
// A dbus-daemon of the test's own with python-dbusmock services on it, so that no test can reach
// the machine's systemd or logind: the program is pointed at it as its system bus or its user's bus.
#include <QProcess>
#include <QString>
#include <memory>
#include <vector>

namespace headless_test {

class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // Empty when the bus runs; otherwise why not (a test then skips).
  const QString& unavailable() const { return why_; }
  const QString& address() const { return address_; }
  // Starts `python3 -m dbusmock --system --template T -p PARAMETERS` on this bus and waits until
  // `name` is owned on it; false (with unavailable() set) when it does not come up.
  bool addMock(const QString& templ, const QString& parametersJson, const QString& name);

 private:
  bool hasOwner(const QString& name);
  QProcess daemon_;
  std::vector<std::unique_ptr<QProcess>> mocks_;
  QString address_;
  QString why_;
};

}  // namespace headless_test
