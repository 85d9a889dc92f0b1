#include "frontend/qt/DisplayLoss.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <cstdio>

namespace frontend::qt {
namespace {

QtMessageHandler g_previous = nullptr;
std::function<void()>* g_orderlyEnd = nullptr;

// Qt's own words before it ends the process: "The X11 connection broke (error 1). Did the X11
// server die?", "The Wayland connection broke. Did the Wayland compositor die?".
bool displayConnectionBroke(QtMsgType type, const QString& text) {
  return type == QtWarningMsg && text.contains(QLatin1String("connection broke")) &&
         (text.contains(QLatin1String("X11")) || text.contains(QLatin1String("Wayland")));
}

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (g_previous) g_previous(type, context, text);
  const bool onUiThread = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
  if (!g_orderlyEnd || !onUiThread || !displayConnectionBroke(type, text)) return;
  std::function<void()> end = std::move(*g_orderlyEnd);
  g_orderlyEnd = nullptr;
  end();
  // Qt's exit(1) would follow; the program has ended in order, so it ends here, with code 0.
  std::fflush(nullptr);
  _exit(0);
}

}  // namespace

DisplayLoss::DisplayLoss(std::function<void()> orderlyEnd) {
  g_orderlyEnd = new std::function<void()>(std::move(orderlyEnd));
  g_previous = qInstallMessageHandler(&onMessage);
}

DisplayLoss::~DisplayLoss() {
  qInstallMessageHandler(g_previous);
  g_previous = nullptr;
  delete g_orderlyEnd;
  g_orderlyEnd = nullptr;
}

}  // namespace frontend::qt
