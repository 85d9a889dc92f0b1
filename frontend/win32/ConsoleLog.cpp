/*
 * Sends log entries to the process's standard error when it has one, and otherwise appends them to
 * a file in the settings directory. The choice is made once, at construction.
 */
#include "frontend/win32/ConsoleLog.h"

#include <windows.h>

#include <cstdio>

#include "platform/Files.h"
#include "platform/windows/ModuleProcessInfo.h"

namespace frontend::win32 {

ConsoleLog::ConsoleLog() {
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err != nullptr && err != INVALID_HANDLE_VALUE) {
    stream_ = stderr;
    SetConsoleOutputCP(CP_UTF8);
    return;
  }
  const std::string dir = platform::windows::ModuleProcessInfo().settingsDir();
  stream_ = platform::openFile(platform::pathFromUtf8(dir) / "korvel.log", "ab");
  // If the file could not be opened, the stream stays null and write() drops its entries.
  owned_ = stream_ != nullptr;
}

ConsoleLog::~ConsoleLog() {
  // stderr belongs to the C runtime, so only a stream opened here is closed.
  if (owned_) std::fclose(stream_);
}

void ConsoleLog::write(headless::LogLevel, const std::string& text) {
  if (!stream_) return;
  SYSTEMTIME t{};
  GetLocalTime(&t);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond, t.wMilliseconds);
  std::string line = std::string(stamp) + " " + text;
  // An entry must stay one line: "a\nb" is written as "a b".
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  line += "\n";
  std::lock_guard guard(mutex_);
  std::fwrite(line.data(), 1, line.size(), stream_);
  std::fflush(stream_);
}

}  // namespace frontend::win32
