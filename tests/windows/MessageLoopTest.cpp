// The event loop on the message queue, against Wine's window manager: timers, work posted from
// other threads, invokeAndWait and its stop, and ticks while a message box is open.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/windows/MessageLoop.h"

namespace {
using platform::windows::MessageLoop;

TEST(MessageLoop, PostedWorkRunsInOrderOnTheLoopThreadAlsoFromOtherThreads) {
  MessageLoop loop;
  std::vector<int> order;
  const auto uiThread = std::this_thread::get_id();
  bool onUiThread = true;
  std::thread other([&] {
    for (int i = 0; i < 50; ++i)
      loop.post([&, i] {
        order.push_back(i);
        onUiThread = onUiThread && std::this_thread::get_id() == uiThread;
      });
    loop.post([&] { loop.quit(); });
  });
  EXPECT_EQ(loop.run(), 0);
  other.join();
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
  EXPECT_TRUE(onUiThread);
}

TEST(MessageLoop, TimersTickAtTheirIntervalAndTheSameIntervalChangesNothing) {
  MessageLoop loop;
  int fast = 0, slow = 0;
  auto fastTimer = loop.createTimer(10, [&] { ++fast; });
  auto slowTimer = loop.createTimer(200, [&] {
    ++slow;
    loop.quit();
  });
  fastTimer->setInterval(10);
  const int64_t start = loop.nowMs();
  loop.run();
  const int64_t took = loop.nowMs() - start;
  EXPECT_EQ(slow, 1);
  EXPECT_GE(took, 190);
  EXPECT_GE(fast, 5);  // the 10 ms timer at the system's timer resolution
  EXPECT_EQ(fastTimer->interval(), 10);
}

TEST(MessageLoop, ABusySpellGivesOneTickNotAQueue) {
  MessageLoop loop;
  int ticks = 0;
  auto timer = loop.createTimer(10, [&] { ++ticks; });
  Sleep(300);  // the UI thread is busy for thirty intervals
  loop.processPendingEvents();
  EXPECT_EQ(ticks, 1);
}

TEST(MessageLoop, ADestroyedTimerNeverTicksAndATickMayDestroyItsTimer) {
  MessageLoop loop;
  int ticks = 0;
  std::unique_ptr<platform::Timer> timer;
  timer = loop.createTimer(10, [&] {
    ++ticks;
    timer.reset();
  });
  loop.processEventsFor(150);
  EXPECT_EQ(ticks, 1);
}

TEST(MessageLoop, InvokeAndWaitReturnsAfterTheWorkRanOnTheLoop) {
  MessageLoop loop;
  platform::StopSource stop;
  bool ran = false, returned = false;
  std::thread reader([&] {
    returned = loop.invokeAndWait([&] { ran = true; }, stop.token());
    loop.post([&] { loop.quit(); });
  });
  loop.run();
  reader.join();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(returned);
}

TEST(MessageLoop, AStopWakesAWaiterWhoseWorkThenNeverRuns) {
  MessageLoop loop;
  platform::StopSource stop;
  bool ran = false, returned = true;
  std::thread reader([&] { returned = loop.invokeAndWait([&] { ran = true; }, stop.token()); });
  Sleep(50);
  stop.requestStop();
  reader.join();  // the loop has not run meanwhile
  loop.processPendingEvents();
  EXPECT_FALSE(returned);
  EXPECT_FALSE(ran);
}

TEST(MessageLoop, QuitFromAnotherThreadEndsTheLoop) {
  MessageLoop loop;
  std::thread other([&] {
    Sleep(50);
    loop.quit();
  });
  EXPECT_EQ(loop.run(), 0);
  other.join();
  EXPECT_TRUE(loop.quitting());
}

// A message box runs its own loop: the timer goes on ticking, and posted work runs, while it is
// open; a tick never nests into itself, and another thread closes the box.
TEST(MessageLoop, TicksAndPostedWorkGoOnWhileAMessageBoxIsOpen) {
  MessageLoop loop;
  int ticksInBox = 0, boxes = 0, postedInBox = 0;
  bool inBox = false;
  std::unique_ptr<platform::Timer> boxTimer;
  auto ticker = loop.createTimer(20, [&] {
    if (inBox) ++ticksInBox;
  });
  boxTimer = loop.createTimer(10, [&] {
    ++boxes;  // nested ticks of this timer would open a second box
    boxTimer->setInterval(5000);
    std::thread closer([&] {
      HWND box = nullptr;
      for (int i = 0; i < 200 && !box; ++i, Sleep(10)) box = FindWindowW(nullptr, L"Korvel test box");
      Sleep(200);
      loop.post([&] { ++postedInBox; });
      Sleep(100);
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    inBox = true;
    MessageBoxW(nullptr, L"open", L"Korvel test box", MB_OK);
    inBox = false;
    closer.join();
    loop.quit();
  });
  loop.run();
  EXPECT_EQ(boxes, 1);
  EXPECT_GE(ticksInBox, 3);
  EXPECT_EQ(postedInBox, 1);
}

}  // namespace
