#include "bench/support/HeavyMoments.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace bench {

HeavyMoments::HeavyMoments(BenchProgram& program, int deviceEveryMs, int boxEveryMs, int boxOpenMs)
    : program_(program), boxOpenMs_(boxOpenMs) {
  QObject::connect(&devices_, &QTimer::timeout, [this] { toggleKeyboard(); });
  QObject::connect(&boxes_, &QTimer::timeout, [this] { askQuestion(); });
  if (deviceEveryMs > 0) devices_.start(deviceEveryMs);
  if (boxEveryMs > 0) boxes_.start(boxEveryMs);
}

void HeavyMoments::toggleKeyboard() {
  if (keyboard_.empty()) {
    keyboard_ = program_.bus().plugKeyboard();
  } else {
    program_.bus().unplug(keyboard_);
    keyboard_.clear();
  }
}

void HeavyMoments::askQuestion() {
  // The user reads the question for a while, then answers "No": nothing is sent.
  QTimer::singleShot(boxOpenMs_, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
      if (QAbstractButton* no = box->button(QMessageBox::No)) no->click();
  });
  program_.form().BitBtn2Click();
}

}  // namespace bench
