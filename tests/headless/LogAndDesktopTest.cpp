// Where the log lines go and what they look like; the desktop that asks nobody.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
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
  frontend::headless::StreamLog log(file);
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
