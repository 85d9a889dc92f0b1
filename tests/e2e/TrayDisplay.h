#pragma once
// A private X server for the tests that need a notification area: trayer on it, at the bottom
// right, from the start or started later.
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <string>

namespace e2e {

// A private X server with trayer on it as the notification area, at the bottom right.
class TrayDisplay {
 public:
  static constexpr int kWidth = 1280, kHeight = 800, kTrayHeight = 24;

  // `withTray`: trayer starts with the server; otherwise startTray() starts it later.
  explicit TrayDisplay(bool withTray = true) {
    for (const char* tool : {"Xvfb", "trayer", "xdotool"})
      if (QStandardPaths::findExecutable(tool).isEmpty()) {
        why_ = std::string(tool) + " missing";
        return;
      }
    // -displayfd 1: the server picks a free display and names it on its standard output.
    server_.start("Xvfb", {"-displayfd", "1", "-screen", "0", QString("%1x%2x24").arg(kWidth).arg(kHeight),
                           "-nolisten", "tcp"});
    QDeadlineTimer deadline(10'000);
    while (!server_.canReadLine() && !deadline.hasExpired() && server_.state() != QProcess::NotRunning)
      server_.waitForReadyRead(100);
    const QString number = QString::fromUtf8(server_.readLine()).trimmed();
    if (number.isEmpty()) {
      why_ = "Xvfb did not start";
      return;
    }
    name_ = ":" + number;
    if (withTray) startTray();
  }
  void startTray() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", name_);
    tray_.setProcessEnvironment(env);
    tray_.start("trayer", {"--edge", "bottom", "--align", "right", "--widthtype", "request", "--height",
                           QString::number(kTrayHeight)});
    if (!tray_.waitForStarted(5000)) why_ = "trayer did not start";
  }
  void stopTray() {
    tray_.terminate();
    tray_.waitForFinished(5000);
  }
  ~TrayDisplay() {
    for (QProcess* p : {&tray_, &server_}) {
      p->terminate();
      p->waitForFinished(5000);
    }
  }
  const std::string& unavailable() const { return why_; }
  const QString& name() const { return name_; }

  // Runs xdotool on this display; its standard output.
  QString xdotool(const QStringList& args) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", name_);
    p.setProcessEnvironment(env);
    p.start("xdotool", args);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput());
  }
  // The program's shown windows called "Korvel": the main window, and its question box when open.
  int korvelWindows() const {
    return static_cast<int>(xdotool({"search", "--onlyvisible", "--name", "^Korvel$"}).split('\n', Qt::SkipEmptyParts).size());
  }
  // Opens the tray icon's menu and picks its last item, "Закрыть программу", until the question
  // box is shown (the icon is embedded a moment after the window shows). False when it never is.
  bool askToCloseFromTheTray() const {
    const int before = korvelWindows();
    QDeadlineTimer deadline(10'000);
    while (!deadline.hasExpired()) {
      xdotool({"mousemove", QString::number(kWidth - kTrayHeight / 2), QString::number(kHeight - kTrayHeight / 2),
               "click", "3"});
      xdotool({"sleep", "0.3", "key", "Up", "Return", "sleep", "0.3"});
      if (korvelWindows() > before) return true;
    }
    return false;
  }

 private:
  std::string why_;
  QString name_;
  QProcess server_;
  QProcess tray_;
};

}  // namespace e2e
