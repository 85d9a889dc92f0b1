// bench/statistics: what adding one line to the statistics list costs, the model and its Qt
// widget together (the window's row sync included), with 10 lines in the list and with 100,000;
// and at the program's bound, where each new line also drops the oldest. Prints one line:
//   statistics add_at_10=3.2us add_at_100000=3.5us add_at_bound=3.8us
// The two first figures stay alike when adding a line does not depend on the lines already there.
#include <QApplication>
#include <QListWidget>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "bench/support/Args.h"
#include "frontend/qt/Binding.h"
#include "ui/ListBox.h"

namespace {

std::string line(int i) { return "24г./март/" + std::to_string(1 + i % 28) + " дата /" + std::to_string(i % 24) + " ч." + std::to_string(i % 60) + "мин."; }

// Microseconds per added line, over `adds` lines added to a list that holds `lines` at first;
// with `bound`, each add past it drops the oldest line first, as the program does.
double microsPerAdd(int lines, int adds, int bound) {
  ui::ListBox model("TimeListBox");
  std::vector<std::string> items;
  for (int i = 0; i < lines; ++i) items.push_back(line(i));
  model.setItems(std::move(items));
  QListWidget widget;
  frontend::qt::Bindings bindings;
  bindings.list(model, &widget);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < adds; ++i) {
    if (bound > 0 && model.count() >= bound) model.remove(0);
    model.add(line(lines + i));
    // Removing the grown lines again keeps the list at its size for the next add.
    if (bound == 0) model.remove(model.count() - 1);
  }
  const auto took = std::chrono::steady_clock::now() - start;
  return std::chrono::duration<double, std::micro>(took).count() / adds;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::Args args(argc, argv, {}, {"--adds"}, "statistics [--adds N]");
  const int adds = static_cast<int>(args.number("--adds", 20000));
  // The list is timed, never shown: Qt's offscreen platform needs no display (one given wins).
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const double small = microsPerAdd(10, adds, 0);
  const double large = microsPerAdd(100000, adds, 0);
  const double bound = microsPerAdd(app::kStatisticsLimit, adds, app::kStatisticsLimit);
  std::printf("statistics add_at_10=%.1fus add_at_100000=%.1fus add_at_bound=%.1fus\n", small, large, bound);
  return 0;
}
