#pragma once
// A log that keeps its entries for the test to read.
#include <string>
#include <utility>
#include <vector>

#include "frontend/headless/Log.h"

namespace headless_test {

class RecordingLog : public frontend::headless::Log {
 public:
  std::vector<std::pair<frontend::headless::LogLevel, std::string>> entries;
  void write(frontend::headless::LogLevel level, const std::string& text) override { entries.emplace_back(level, text); }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.second);
    return out;
  }
  std::vector<std::string> startingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : entries)
      if (e.second.rfind(prefix, 0) == 0) out.push_back(e.second);
    return out;
  }
};

}  // namespace headless_test
