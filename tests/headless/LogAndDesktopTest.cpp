// Where the log lines go and what they look like; the desktop that asks nobody.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>

#include "frontend/headless/HeadlessDesktop.h"
#include "frontend/headless/Log.h"
#include "support/RecordingLog.h"
#include "ui/Form.h"

namespace {
using frontend::headless::LogLevel;
using headless_test::RecordingLog;

TEST(JournalStream, OnlyTheStreamThatJournalStreamNamesIsTheJournal) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  struct stat st {};
  ASSERT_EQ(fstat(fileno(file), &st), 0);
  const std::string self = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  const std::string otherInode = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino + 1);
  struct Case {
    std::optional<std::string> value;  // nothing: unset
    bool journal;
  };
  const Case cases[] = {{self, true}, {otherInode, false}, {std::nullopt, false}, {"", false}, {"journal", false},
                        {self + "x", false}};
  for (const Case& c : cases)
    EXPECT_EQ(frontend::headless::isJournalStream(c.value ? c.value->c_str() : nullptr, fileno(file)), c.journal)
        << c.value.value_or("(unset)");
  std::fclose(file);
}

TEST(StreamLog, EachEntryIsOneTimestampedPlainLineEvenWithLineBreaksInside) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  frontend::headless::StreamLog log(fileno(file));
  log.info("link up: \"Связь с прибором найдена.\"");
  log.error("error: first\nsecond");
  std::rewind(file);
  char buf[512];
  std::vector<std::string> lines;
  while (std::fgets(buf, sizeof buf, file)) lines.emplace_back(buf);
  std::fclose(file);
  ASSERT_EQ(lines.size(), 2u);
  const std::regex stamp(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} )");
  for (const std::string& line : lines) EXPECT_TRUE(std::regex_search(line, stamp)) << line;
  EXPECT_EQ(lines[0].substr(24), "link up: \"Связь с прибором найдена.\"\n");
  EXPECT_EQ(lines[1].substr(24), "error: first second\n");
}

// A journal of the test's own: a datagram socket in a directory of its own, read as journald reads
// its socket.
class JournalSocket {
 public:
  JournalSocket() {
    char dir[] = "/tmp/korvel-journal-XXXXXX";
    if (!mkdtemp(dir)) return;
    dir_ = dir;
    path_ = dir_ + "/socket";
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path_.copy(addr.sun_path, sizeof addr.sun_path - 1);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~JournalSocket() {
    if (fd_ >= 0) close(fd_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  bool ok() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  // The next entry, or nothing within a second.
  std::optional<std::string> entry() {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) return std::nullopt;
    std::string buf(4096, '\0');
    const ssize_t n = recv(fd_, buf.data(), buf.size(), 0);
    if (n < 0) return std::nullopt;
    buf.resize(static_cast<size_t>(n));
    return buf;
  }

 private:
  std::string dir_, path_;
  int fd_ = -1;
};

std::string lines(std::FILE* file) {
  std::rewind(file);
  std::string all;
  char buf[512];
  while (std::fgets(buf, sizeof buf, file)) all += buf;
  return all;
}

TEST(JournalLog, EachEntryIsOneDatagramOfFieldsWithItsPriority) {
  JournalSocket journal;
  ASSERT_TRUE(journal.ok());
  std::FILE* fallback = std::tmpfile();
  ASSERT_NE(fallback, nullptr);
  frontend::headless::JournalLog log(journal.path(), fileno(fallback));
  // The executable's name, as systemd names the lines of its standard error.
  const std::string id = "SYSLOG_IDENTIFIER=" + frontend::headless::journalIdentifier() + "\n";
  EXPECT_EQ(frontend::headless::journalIdentifier(), "test_headless");
  log.info("link up: \"Связь с прибором найдена.\"");
  EXPECT_EQ(journal.entry(), "MESSAGE=link up: \"Связь с прибором найдена.\"\nPRIORITY=6\n" + id);
  log.warning("");
  EXPECT_EQ(journal.entry(), "MESSAGE=\nPRIORITY=4\n" + id);
  // A line break inside the text: the field in its binary-safe form, the text whole.
  log.error("error: first\nsecond");
  EXPECT_EQ(journal.entry(), "MESSAGE\n" + std::string("\x13\0\0\0\0\0\0\0", 8) + "error: first\nsecond\n" +
                                 "PRIORITY=3\n" + id);
  log.notice("n");
  EXPECT_EQ(journal.entry(), "MESSAGE=n\nPRIORITY=5\n" + id);
  EXPECT_EQ(lines(fallback), "");
  std::fclose(fallback);
}

TEST(JournalLog, AJournalThatRefusesTheEntryLeavesItToTheStream) {
  const std::string longer = std::string(300 * 1024, 'x');  // past what one datagram may carry
  JournalSocket journal;
  ASSERT_TRUE(journal.ok());
  const std::string gone = journal.path() + "-gone";
  for (const std::string& socket : {gone, std::string("relative"), std::string()}) {
    SCOPED_TRACE(socket);
    std::FILE* fallback = std::tmpfile();
    ASSERT_NE(fallback, nullptr);
    frontend::headless::JournalLog log(socket, fileno(fallback));
    log.error("error: first\nsecond");
    const std::string written = lines(fallback);
    EXPECT_TRUE(written.ends_with(" error: first second\n")) << written;
    std::fclose(fallback);
  }
  std::FILE* fallback = std::tmpfile();
  ASSERT_NE(fallback, nullptr);
  frontend::headless::JournalLog log(journal.path(), fileno(fallback));
  log.info(longer);
  EXPECT_TRUE(lines(fallback).ends_with(" " + longer + "\n"));
  std::fclose(fallback);
}

TEST(HeadlessDesktop, QuestionsAreAnsweredNoNotesOkAndEverythingIsLogged) {
  RecordingLog log;
  frontend::headless::HeadlessDesktop desktop(log);
  using platform::BoxAnswer;
  using platform::BoxButtons;
  using platform::BoxIcon;
  struct Case {
    platform::MessageBoxRequest box;
    BoxAnswer answer;
    LogLevel level;
    std::string line;
  };
  const Case cases[] = {
      {{"Закрыть программу?", "Korvel", BoxIcon::Question, BoxButtons::YesNo, BoxAnswer::Yes}, BoxAnswer::No,
       LogLevel::Notice, "question not asked, answered No: Korvel: \"Закрыть программу?\""},
      {{"Программа уже запущена", "Информация", BoxIcon::Information, BoxButtons::Ok, BoxAnswer::Ok}, BoxAnswer::Ok,
       LogLevel::Notice, "message: Информация: \"Программа уже запущена\""},
      {{"Диск полон", "Korvel", BoxIcon::Error, BoxButtons::Ok, BoxAnswer::Ok}, BoxAnswer::Ok, LogLevel::Warning,
       "message: Korvel: \"Диск полон\""},
  };
  for (const Case& c : cases) {
    log.entries.clear();
    EXPECT_EQ(desktop.messageBox(c.box), c.answer) << c.line;
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].first, c.level);
    EXPECT_EQ(log.entries[0].second, c.line);
  }

  log.entries.clear();
  desktop.showError("Unable to write to /nowhere/KV.ini");
  EXPECT_EQ(log.entries.at(0), std::make_pair(LogLevel::Error, std::string("error: Unable to write to /nowhere/KV.ini")));
  EXPECT_EQ(desktop.saveFileDialog({"*.TXT", "*.TXT"}), std::nullopt);
  EXPECT_FALSE(desktop.setClipboardText("|support@korvel.example.com|"));

  // A modal window nobody could close returns at once and is not left shown.
  ui::Form chooser("HID", "HID");
  desktop.showModal(chooser);
  EXPECT_FALSE(chooser.visible());
}

}  // namespace
