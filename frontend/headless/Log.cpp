#include "frontend/headless/Log.h"

#include <sys/stat.h>
#include <syslog.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <time.h>

#include <cinttypes>
#include <cstdlib>

namespace frontend::headless {
namespace {
int priorityOf(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return LOG_INFO;
    case LogLevel::Notice: return LOG_NOTICE;
    case LogLevel::Warning: return LOG_WARNING;
    case LogLevel::Error: return LOG_ERR;
  }
  return LOG_INFO;
}
// "YYYY-MM-DD HH:MM:SS.mmm", local time.
std::string localTimestamp() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  char text[128];  // room for any value the compiler can imagine
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03ld", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, now.tv_nsec / 1'000'000);
  return text;
}
}  // namespace

std::string streamLine(const std::string& timestamp, const std::string& text) {
  std::string line = timestamp + " " + text;
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  return line;
}

void StreamLog::write(LogLevel, const std::string& text) {
  // Lines from two threads never mix, and their stamps go up in the order they are written.
  std::lock_guard lock(mutex_);
  const std::string line = streamLine(localTimestamp(), text) + "\n";
  // One write per line, flushed at once: a reader (journald, a test, a pipe) sees whole lines.
  std::fwrite(line.data(), 1, line.size(), stream_);
  std::fflush(stream_);
}

void JournalLog::write(LogLevel level, const std::string& text) {
  const int r = sd_journal_send("MESSAGE=%s", text.c_str(), "PRIORITY=%i", priorityOf(level),
                                "SYSLOG_IDENTIFIER=korvel", nullptr);
  if (r < 0) fallback_.write(level, text);
}

bool isJournalStream(const char* journalStream, int fd) {
  if (!journalStream || !*journalStream) return false;
  uintmax_t device = 0, inode = 0;
  char end = 0;
  if (std::sscanf(journalStream, "%ju:%ju%c", &device, &inode, &end) != 2) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  return static_cast<uintmax_t>(st.st_dev) == device && static_cast<uintmax_t>(st.st_ino) == inode;
}

std::unique_ptr<Log> openLog() {
  if (isJournalStream(std::getenv("JOURNAL_STREAM"), STDERR_FILENO)) return std::make_unique<JournalLog>();
  return std::make_unique<StreamLog>();
}

}  // namespace frontend::headless
