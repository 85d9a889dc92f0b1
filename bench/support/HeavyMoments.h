#pragma once
// The program's own heavy moments, on a schedule: a keyboard that comes and goes (each change is a
// device-change notice: a discovery pass and a census of every adapter), and the clear-statistics
// question, a real modal box left open for a while and then answered "No".
#include <QTimer>

#include "bench/support/BenchProgram.h"

namespace bench {

class HeavyMoments {
 public:
  HeavyMoments(BenchProgram& program, int deviceEveryMs, int boxEveryMs, int boxOpenMs);

 private:
  void toggleKeyboard();
  void askQuestion();

  BenchProgram& program_;
  int boxOpenMs_;
  std::string keyboard_;  // its path while plugged
  QTimer devices_, boxes_;
};

}  // namespace bench
