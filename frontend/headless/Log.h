#pragma once
// Where the headless program's lines go: standard error with a timestamp, or the journal when
// standard error is connected to it.
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace platform::linux_ {
class UnixDatagram;
}

namespace frontend::headless {

enum class LogLevel { Info, Notice, Warning, Error };

class Log {
 public:
  virtual ~Log() = default;
  virtual void write(LogLevel level, const std::string& text) = 0;
  void info(const std::string& text) { write(LogLevel::Info, text); }
  void notice(const std::string& text) { write(LogLevel::Notice, text); }
  void warning(const std::string& text) { write(LogLevel::Warning, text); }
  void error(const std::string& text) { write(LogLevel::Error, text); }
};

// One plain-text line per entry: "YYYY-MM-DD HH:MM:SS.mmm <text>", local time. Line breaks inside
// a text become blanks, so every line of the stream starts with its timestamp. Entries may come
// from any thread (the platform's warnings do): one at a time.
class StreamLog : public Log {
 public:
  explicit StreamLog(std::FILE* stream = stderr) : stream_(stream) {}
  void write(LogLevel level, const std::string& text) override;

 private:
  std::FILE* stream_;
  std::mutex mutex_;
};

// Entries sent to the journal with their priority; the journal keeps its own timestamps. Falls back
// to standard error when the journal refuses an entry. Spoken in journald's native protocol (one
// datagram of fields per entry), so the program loads no libsystemd for it.
class JournalLog : public Log {
 public:
  static constexpr const char* kSocket = "/run/systemd/journal/socket";
  explicit JournalLog(const std::string& socket = kSocket, std::FILE* fallback = stderr);
  ~JournalLog() override;
  void write(LogLevel level, const std::string& text) override;

 private:
  std::unique_ptr<platform::linux_::UnixDatagram> journal_;
  StreamLog fallback_;
};

// One journal entry in the native protocol: MESSAGE, PRIORITY and SYSLOG_IDENTIFIER=korvel, each
// "NAME=value\n", or where the value holds a line break, "NAME\n", its length as 64 bits little
// endian, the value and "\n".
std::string journalEntry(int priority, const std::string& text);

// Whether the stream on `fd` is the one that $JOURNAL_STREAM names ("<device>:<inode>"), which is
// how a service started by systemd learns that its standard error goes to the journal.
bool isJournalStream(const char* journalStream, int fd);

// The journal when standard error is connected to it, standard error otherwise.
std::unique_ptr<Log> openLog();

// The text of one stream line, without the line end.
std::string streamLine(const std::string& timestamp, const std::string& text);

}  // namespace frontend::headless
