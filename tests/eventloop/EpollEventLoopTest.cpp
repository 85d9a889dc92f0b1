// File descriptors served by the loop's own thread, the same on both loops that offer it (Qt's and
// the epoll loop), and the epoll loop's quit from any thread.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "LoopKinds.h"
#include "platform/linux/EpollEventLoop.h"

namespace {

using platform::linux_::EpollEventLoop;
using platform::linux_::FdWatch;

// Owns both ends, so it must not be copied: each copy would close the same descriptors. If pipe2
// fails, both stay -1 and nothing is closed.
struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) read = fds[0], write = fds[1];
  }
  ~Pipe() {
    for (int fd : {read, write})
      if (fd >= 0) close(fd);
  }
  void put(char c) const { ASSERT_EQ(::write(write, &c, 1), 1); }
};

template <typename Kind>
class FdLoopTable : public ::testing::Test {
 protected:
  Kind kind;
};

using FdKinds = ::testing::Types<loop_test::QtKind, loop_test::EpollKind>;
TYPED_TEST_SUITE(FdLoopTable, FdKinds, loop_test::KindNames);

TYPED_TEST(FdLoopTable, WatchedDescriptorIsServedOnTheLoopThreadWhileItIsReadable) {
  auto& loop = this->kind.loop;
  Pipe pipe;
  std::string got;
  const auto loopThread = std::this_thread::get_id();
  bool onLoop = false;
  // The bytes may arrive in one call or two, so `got` gathers them across calls and the loop quits
  // only once both are there. The pipe is non-blocking, so the read loop ends when it is drained
  // instead of holding up the loop thread.
  auto watch = loop.watch(pipe.read, EPOLLIN, [&](uint32_t events) {
    onLoop = std::this_thread::get_id() == loopThread;
    ASSERT_TRUE(events & EPOLLIN);
    char c;
    while (read(pipe.read, &c, 1) == 1) got += c;
    if (got == "ab") loop.quit();
  });
  ASSERT_TRUE(watch);
  // Declared after the pipe, so it is joined before the descriptors close.
  std::jthread writer([&] {
    pipe.put('a');
    pipe.put('b');
  });
  loop.run();
  EXPECT_EQ(got, "ab");
  EXPECT_TRUE(onLoop);
}

TYPED_TEST(FdLoopTable, WatchEndedInItsOwnOrAnEarlierCallbackOfTheRoundIsNotCalledAgain) {
  auto& loop = this->kind.loop;
  Pipe first, second;
  int firstCalls = 0, secondCalls = 0;
  // Declared ahead of the callbacks, because each one resets both watches by reference.
  std::unique_ptr<FdWatch> a, b;
  // Both are readable in the same round; whichever runs first ends both watches.
  a = loop.watch(first.read, EPOLLIN, [&](uint32_t) {
    ++firstCalls;
    // Ends the watch whose callback is running; the next line still uses the captures, so the loop
    // has to keep the callback alive until it returns.
    a.reset();
    b.reset();
  });
  b = loop.watch(second.read, EPOLLIN, [&](uint32_t) {
    ++secondCalls;
    b.reset();
    a.reset();
  });
  first.put('x');
  second.put('y');
  loop.processEventsFor(30);
  // The order is left open: 0 would mean neither was served, 2 that an ended watch was still
  // called.
  EXPECT_EQ(firstCalls + secondCalls, 1);
}

TYPED_TEST(FdLoopTable, DescriptorThatPollCannotWaitOnGivesNoWatch) {
  auto& loop = this->kind.loop;
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(loop.watch(fileno(file), EPOLLIN, [](uint32_t) {}), nullptr);  // a regular file
  EXPECT_EQ(loop.watch(-1, EPOLLIN, [](uint32_t) {}), nullptr);
  std::fclose(file);
}

TYPED_TEST(FdLoopTable, WritableWatchIsServedOnlyWhileItAsksForOutput) {
  auto& loop = this->kind.loop;
  Pipe pipe;
  int writable = 0;
  // An empty pipe can be written at once, so with a mask of 0 only the missing request for output
  // keeps the count at 0.
  auto watch = loop.watch(pipe.write, 0, [&](uint32_t events) {
    if (events & EPOLLOUT) ++writable;
  });
  ASSERT_TRUE(watch);
  loop.processEventsFor(10);
  EXPECT_EQ(writable, 0);
  ASSERT_TRUE(loop.rewatch(*watch, EPOLLOUT));
  loop.processEventsFor(10);
  // The pipe stays writable, so the callback may come many times in 10 ms.
  EXPECT_GE(writable, 1);
  ASSERT_TRUE(loop.rewatch(*watch, 0));
  writable = 0;
  loop.processEventsFor(10);
  EXPECT_EQ(writable, 0);
}

// The posted handler waits inside run(), so one quit has to end the inner wait and then the outer
// loop. The flag is set just before the wait begins, so the quit may also land ahead of it and
// must still count.
TEST(EpollEventLoop, QuitFromAnotherThreadEndsARunningLoopAndAWait) {
  EpollEventLoop loop;
  std::atomic<bool> inWait{false};
  loop.post([&] {
    inWait = true;
    loop.processEventsFor(60'000);  // a handler's long wait ends with the loop
  });
  std::jthread quitter([&] {
    while (!inWait) std::this_thread::yield();
    loop.quit();
  });
  loop.run();
  EXPECT_TRUE(loop.quitting());
}

}  // namespace
