// bench/settings: how long a start takes, from creating the windows to the device's link, with
// the settings file at the size the program still reads (1 MB) beside a start without one. The
// program's core runs on the epoll loop with the simulated device; each case starts it `--runs`
// times and keeps the median. Prints one line:
//   settings start_to_link no_file=1.2ms sections_1MB=3.0ms keys_1MB=2.5ms stored_again_1MB=9.0ms
// sections: the program's eight settings after a megabyte of other sections, each with its key;
// keys: the eight after one other section with a megabyte of keys; stored_again: as sections, with
// every boolean stored as true, so that the start writes the file again five times (each write
// reads, changes and syncs the whole file, as every change does).
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/Args.h"
#include "bench/support/BenchProgram.h"
#include "settings/IniFile.h"

namespace {

constexpr size_t kFileBytes = settings::IniFile::kMaxFileBytes;

std::string setting(const std::string& section, const std::string& value) {
  return "[" + section + "]\r\nCheckboxVal=" + value + "\r\n";
}

// The program's own eight sections; `stored` is the value of each boolean.
std::string ownSettings(const char* stored) {
  std::string text;
  for (const char* section : {"KV_hide", "KV_Win_load", "KV_COMMUNICATION", "CH_Card", "Message_KV_Correct"})
    text += setting(section, stored);
  return text + setting("CH_RESTART_ACTION_DEFINITION", "2") + setting("Video_card", "3") +
         setting("Video_card_Date", "21.12.2024");
}

// Lines from `line(i)` until the file with `tail` after them would pass the size bound.
template <typename Line>
std::string filled(const std::string& head, Line line, const std::string& tail) {
  std::string text = head;
  for (int i = 0;; ++i) {
    const std::string next = line(i);
    if (text.size() + next.size() + tail.size() > kFileBytes) break;
    text += next;
  }
  return text + tail;
}

struct Case {
  const char* name;
  bool hasFile;
  std::string file;
};

// Milliseconds from the start to the link, or -1 when the device was not linked within 2 s.
double startToLink(const Case& c) {
  bench::BenchProgram program(1, 2, bench::BenchLoop::Epoll);
  if (c.hasFile) std::ofstream(program.settingsDir() + "/KV.ini", std::ios::binary) << c.file;
  const int64_t started = bench::HeartbeatStats::nowUs();
  program.start();
  auto watch = program.loop().createTimer(1, [&] {
    if (program.stats().firstLinkSince(started) >= 0 || bench::HeartbeatStats::nowUs() - started > 2'000'000)
      program.loop().quit();
  });
  program.run();
  const int64_t linked = program.stats().firstLinkSince(started);
  return linked < 0 ? -1 : static_cast<double>(linked - started) / 1000.0;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const bench::Args args(argc, argv, {}, {"--runs"}, "settings [--runs N]");
  const long runs = args.number("--runs", 21);

  const auto otherSection = [](int i) { return setting("Other_" + std::to_string(i), "1"); };
  const auto otherKey = [](int i) { return "key_" + std::to_string(i) + "=value\r\n"; };
  const std::vector<Case> cases = {
      {"no_file", false, ""},
      {"sections_1MB", true, filled("", otherSection, ownSettings("0"))},
      {"keys_1MB", true, filled("[Other]\r\n", otherKey, ownSettings("0"))},
      {"stored_again_1MB", true, filled("", otherSection, ownSettings("1"))},
  };
  std::string line = "settings start_to_link";
  for (const Case& c : cases) {
    std::vector<double> times;
    for (long i = 0; i < runs; ++i) times.push_back(startToLink(c));
    char figure[64];
    std::snprintf(figure, sizeof figure, " %s=%.1fms", c.name, median(times));
    line += figure;
  }
  std::printf("%s\n", line.c_str());
  return 0;
}
