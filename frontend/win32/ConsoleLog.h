#pragma once
// Where korvel.exe without a window writes its lines: its console's standard error, or, when it
// has none, korvel.log next to the executable. One timestamped UTF-8 line per entry, as the Linux
// program without a window writes them.
#include <cstdio>
#include <mutex>

#include "frontend/headless/Log.h"

namespace frontend::win32 {

class ConsoleLog : public headless::Log {
 public:
  ConsoleLog();
  ~ConsoleLog() override;
  void write(headless::LogLevel level, const std::string& text) override;

 private:
  std::FILE* stream_ = nullptr;
  bool owned_ = false;
  std::mutex mutex_;
};

}  // namespace frontend::win32
