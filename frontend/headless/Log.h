#pragma once
// Where the headless program's lines go: standard error with a timestamp, or the journal when
// standard error is connected to it.
#include <unistd.h>

#include <cstddef>
#include <memory>
#include <string>

namespace platform::linux_ {
class FdEventLoop;
class QueuedOutput;
class UnixDatagram;
}  // namespace platform::linux_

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
  // Lines the stream cannot take now are written from this loop from now on (UI thread); until
  // then they wait for the next line. Detach before the loop goes.
  virtual void attach(platform::linux_::FdEventLoop&) {}
  virtual void detach() {}
};

// One plain-text line per entry: "YYYY-MM-DD HH:MM:SS.mmm <text>", local time. Line breaks inside
// a text become blanks, so every line of the stream starts with its timestamp. Entries may come
// from any thread (the platform's warnings do): one at a time. A reader that stops reading never
// holds the writer up: up to kQueueBytes of lines wait for it, the ones after are dropped, and a
// line says how many once it reads again.
class StreamLog : public Log {
 public:
  static constexpr size_t kQueueBytes = 64 * 1024;
  // Standard error, shared with the report trace (platform::linux_::standardError()).
  StreamLog();
  // A descriptor of its own.
  explicit StreamLog(int fd, size_t queueBytes = kQueueBytes);
  ~StreamLog() override;
  void write(LogLevel level, const std::string& text) override;
  void attach(platform::linux_::FdEventLoop& loop) override;
  void detach() override;

 private:
  std::unique_ptr<platform::linux_::QueuedOutput> own_;
  platform::linux_::QueuedOutput& output_;
};

// Entries sent to the journal with their priority; the journal keeps its own timestamps. Falls back
// to standard error when the journal refuses an entry. Spoken in journald's native protocol (one
// datagram of fields per entry), so the program loads no libsystemd for it.
class JournalLog : public Log {
 public:
  static constexpr const char* kSocket = "/run/systemd/journal/socket";
  explicit JournalLog(const std::string& socket = kSocket);
  JournalLog(const std::string& socket, int fallbackFd);
  ~JournalLog() override;
  void write(LogLevel level, const std::string& text) override;
  void attach(platform::linux_::FdEventLoop& loop) override { fallback_.attach(loop); }
  void detach() override { fallback_.detach(); }

 private:
  std::unique_ptr<platform::linux_::UnixDatagram> journal_;
  std::string identifier_;
  StreamLog fallback_;
};

// One journal entry in the native protocol: MESSAGE, PRIORITY and SYSLOG_IDENTIFIER, each
// "NAME=value\n", or where the value holds a line break, "NAME\n", its length as 64 bits little
// endian, the value and "\n".
std::string journalEntry(int priority, const std::string& text, const std::string& identifier);

// The identifier of the program's journal entries: its executable's name, as systemd names the
// lines it reads from the program's standard error, so that every line of one run has one.
std::string journalIdentifier();

// Whether the stream on `fd` is the one that $JOURNAL_STREAM names ("<device>:<inode>"), which is
// how a service started by systemd learns that its standard error goes to the journal.
bool isJournalStream(const char* journalStream, int fd);

// The journal when standard error is connected to it, standard error otherwise.
std::unique_ptr<Log> openLog();

// The text of one stream line, without the line end.
std::string streamLine(const std::string& timestamp, const std::string& text);

}  // namespace frontend::headless
