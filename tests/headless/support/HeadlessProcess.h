#pragma once
// The program run as a separate process in its headless mode, with a private runtime folder (its
// single-instance lock) and a private config folder (its settings file), so that tests running at
// the same time never meet.
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <string>

namespace headless_test {

// "YYYY-MM-DD HH:MM:SS.mmm " at the start of every line the headless program logs.
inline const QRegularExpression kLogLine(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} \\S"));

class HeadlessProcess {
 public:
  HeadlessProcess();
  ~HeadlessProcess();

  // The run's $XDG_CONFIG_HOME.
  QString configDir() const { return config_.path(); }
  // The config folder's korvel/KV.ini, written before the start.
  void writeSettings(const std::string& iniText);
  // Makes the settings file written before refuse every write, for root too; false when this
  // system offers no way to. Undone when the run goes.
  bool makeSettingsReadOnly();
  // The process starts with `number` already pending and held, as if it had come before the
  // program's first instruction.
  void startWithSignalPending(int number) { pendingSignal_ = number; }
  // The runtime folder of another run: the same session, so the same lock.
  void shareSessionWith(const HeadlessProcess& other);
  // Runs the program on this X display (":N"); without it the program sees no display at all.
  void useDisplay(const QString& display) { display_ = display; }
  // Runs the program without $QT_QPA_PLATFORM (a test's offscreen platform would be a display).
  void withoutQtPlatform() { noQtPlatform_ = true; }
  // Sets (or with an empty value removes) a variable of the program's environment.
  void setEnvironment(const QString& name, const QString& value) { extraEnvironment_.append({name, value}); }
  bool start(const QString& program, const QStringList& args);

  // Waits until a line of standard error matches; false after `timeoutMs`.
  bool waitForLine(const QRegularExpression& pattern, int timeoutMs);
  bool waitForLine(const QString& text, int timeoutMs) {
    return waitForLine(QRegularExpression(QRegularExpression::escape(text)), timeoutMs);
  }
  void signal(int number);
  // The process id, 0 before the start.
  qint64 pid() const { return process_.processId(); }
  // The file the process runs now (it may have handed over to another program).
  QString executable() const;
  // The exit code, or -1 when the process had not ended normally within `timeoutMs`.
  int waitForExit(int timeoutMs);
  // Every line read from standard error so far.
  const QStringList& lines();

 private:
  void readAvailable();

  QTemporaryDir runtime_;
  QTemporaryDir config_;
  QString runtimeDir_;
  QString display_;
  QProcess process_;
  QString partial_;
  QStringList lines_;
  int pendingSignal_ = 0;
  bool noQtPlatform_ = false;
  QList<QPair<QString, QString>> extraEnvironment_;
  QString readOnlySettings_;
};

}  // namespace headless_test
