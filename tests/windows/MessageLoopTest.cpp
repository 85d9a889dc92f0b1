// What only the message loop promises beyond the loop table (tests/eventloop): a quit from any
// thread, and the exit code that run() returns.
#include <gtest/gtest.h>

#include <thread>

#include "platform/windows/MessageLoop.h"

namespace {
using platform::windows::MessageLoop;

TEST(MessageLoop, QuitFromAnotherThreadEndsTheLoopWithExitCodeZero) {
  MessageLoop loop;
  std::thread other([&] {
    Sleep(50);
    loop.quit();
  });
  EXPECT_EQ(loop.run(), 0);
  other.join();
  EXPECT_TRUE(loop.quitting());
}

TEST(MessageLoop, RunReturnsTheExitCodeOfTheQuitMessage) {
  MessageLoop loop;
  loop.post([] { PostQuitMessage(3); });
  EXPECT_EQ(loop.run(), 3);
}

}  // namespace
