// Lines for a reader that stops reading: no write waits, what does not fit is dropped and counted,
// and once the reader reads again the loop writes what waited, then one line with the count.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/EpollEventLoop.h"
#include "platform/linux/QueuedOutput.h"

namespace {

using platform::linux_::QueuedOutput;

std::string note(uint64_t dropped) { return "dropped " + std::to_string(dropped) + "\n"; }

std::string lineNumber(int i) { return "line " + std::to_string(i) + " " + std::string(90, 'x') + "\n"; }

// Every whole line read from `fd` while `loop` runs, until `last` has come (up to 5 s).
std::vector<std::string> readLines(int fd, platform::linux_::EpollEventLoop& loop, const std::string& last) {
  std::vector<std::string> lines;
  std::string partial;
  for (int round = 0; round < 500 && (lines.empty() || lines.back() != last); ++round) {
    loop.processEventsFor(10);
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) continue;
    partial.append(buf, static_cast<size_t>(n));
    for (size_t end; (end = partial.find('\n')) != std::string::npos; partial.erase(0, end + 1))
      lines.push_back(partial.substr(0, end + 1));
  }
  return lines;
}

struct Reader {
  const char* name;
  bool socket;
};

void PrintTo(const Reader& r, std::ostream* os) { *os << r.name; }

class QueuedOutputTable : public ::testing::TestWithParam<Reader> {};

TEST_P(QueuedOutputTable, AFullReaderNeverHoldsTheWriterAndLosesOnlyWhatIsCounted) {
  int ends[2];
  if (GetParam().socket) {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const int small = 4096;
    setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  } else {
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    fcntl(ends[1], F_SETPIPE_SZ, 4096);
  }
  fcntl(ends[0], F_SETFL, O_NONBLOCK);  // the test's own end
  platform::linux_::EpollEventLoop loop;
  {
    QueuedOutput output(ends[1], 2000, &note);
    output.attach(loop);
    // Far more than the buffer and the queue hold, from two threads, nobody reading: no write
    // may wait (a blocking write would hang the test here).
    std::thread other([&output] {
      for (int i = 1000; i < 1200; ++i) output.write(lineNumber(i));
    });
    for (int i = 0; i < 200; ++i) output.write(lineNumber(i));
    other.join();
    const uint64_t dropped = output.droppedUntold();
    EXPECT_GT(dropped, 300u);
    EXPECT_LE(output.queuedBytes(), 2000u + lineNumber(0).size());

    // The reader reads again: the loop writes the queue, then the count, each line whole.
    const std::vector<std::string> lines = readLines(ends[0], loop, note(dropped));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), note(dropped));
    EXPECT_EQ(lines.size() - 1 + dropped, 400u);
    const std::regex whole("line \\d+ x{90}\n");
    for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_TRUE(std::regex_match(lines[i], whole)) << lines[i];
    EXPECT_EQ(output.queuedBytes(), 0u);
    output.write(lineNumber(7));
    EXPECT_EQ(readLines(ends[0], loop, lineNumber(7)).back(), lineNumber(7));
    output.detach();
  }
  close(ends[0]);
  close(ends[1]);
}

TEST_P(QueuedOutputTable, AReaderThatHasGoneIsAFailedWriteNotTheEndOfTheProgram) {
  int ends[2];
  if (GetParam().socket)
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  else
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  close(ends[0]);
  {
    // SIGPIPE is not ignored in this test program: the send and write must not raise it (the
    // socket is written with MSG_NOSIGNAL; the pipe raises it, so the programs ignore it).
    if (!GetParam().socket) signal(SIGPIPE, SIG_IGN);
    QueuedOutput output(ends[1], 2000, &note);
    for (int i = 0; i < 10; ++i) output.write(lineNumber(i));
    EXPECT_EQ(output.droppedUntold(), 10u);
    EXPECT_EQ(output.queuedBytes(), 0u);
  }
  close(ends[1]);
}

INSTANTIATE_TEST_SUITE_P(Readers, QueuedOutputTable,
                         ::testing::Values(Reader{"Pipe", false}, Reader{"StreamSocket", true}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
