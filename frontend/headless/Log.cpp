#include "frontend/headless/Log.h"

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <time.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/linux/QueuedOutput.h"
#include "platform/linux/UnixDatagram.h"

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

namespace {
// The line that says how many lines a reader that stopped reading lost, a log line like the others.
std::string dropNote(uint64_t dropped) {
  return streamLine(localTimestamp(), std::to_string(dropped) + " lines dropped: standard error was not read") + "\n";
}
}  // namespace

StreamLog::StreamLog() : output_(platform::linux_::standardError(&dropNote)) {}

StreamLog::StreamLog(int fd, size_t queueBytes)
    : own_(std::make_unique<platform::linux_::QueuedOutput>(fd, queueBytes, &dropNote)), output_(*own_) {}

StreamLog::~StreamLog() {
  // The end of the run: its last lines get a short wait for a slow reader.
  output_.detach();
  output_.drain(300);
}

void StreamLog::write(LogLevel, const std::string& text) {
  // One write per line as far as the reader takes it: a reader (journald, a test, a pipe) sees
  // whole lines, and lines from two threads never mix.
  output_.write(streamLine(localTimestamp(), text) + "\n");
}

void StreamLog::attach(platform::linux_::FdEventLoop& loop) { output_.attach(loop); }

void StreamLog::detach() { output_.detach(); }

namespace {
void appendField(std::string& entry, const char* name, const std::string& value) {
  entry += name;
  if (value.find('\n') == std::string::npos) {
    entry += '=';
  } else {
    entry += '\n';
    uint64_t length = value.size();
    for (int byte = 0; byte < 8; ++byte, length >>= 8) entry += static_cast<char>(length & 0xff);
  }
  entry += value;
  entry += '\n';
}
}  // namespace

std::string journalIdentifier() {
  std::error_code ec;
  const std::string name = std::filesystem::read_symlink("/proc/self/exe", ec).filename().string();
  return ec || name.empty() ? "korvel" : name;
}

std::string journalEntry(int priority, const std::string& text, const std::string& identifier) {
  std::string entry;
  entry.reserve(text.size() + 64);
  appendField(entry, "MESSAGE", text);
  appendField(entry, "PRIORITY", std::to_string(priority));
  appendField(entry, "SYSLOG_IDENTIFIER", identifier);
  return entry;
}

JournalLog::JournalLog(const std::string& socket)
    : journal_(std::make_unique<platform::linux_::UnixDatagram>(socket)), identifier_(journalIdentifier()) {}

JournalLog::JournalLog(const std::string& socket, int fallbackFd)
    : journal_(std::make_unique<platform::linux_::UnixDatagram>(socket)),
      identifier_(journalIdentifier()),
      fallback_(fallbackFd) {}

JournalLog::~JournalLog() = default;

void JournalLog::write(LogLevel level, const std::string& text) {
  // Refused (no journald, its queue full, an entry too big for one datagram): the line goes to
  // standard error, which the journal reads too, so nothing is lost.
  if (!journal_->send(journalEntry(priorityOf(level), text, identifier_))) fallback_.write(level, text);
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
