// The virtual-time loop's timer rules, which every timing test of the program relies on.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/fake/FakeEventLoop.h"

namespace {

using platform::fake::FakeEventLoop;

struct TickLog {
  FakeEventLoop& loop;
  std::vector<int64_t> at;
  void operator()() { at.push_back(loop.nowMs()); }
};

TEST(FakeEventLoop, TimerTicksEveryIntervalFromCreation) {
  FakeEventLoop loop;
  std::vector<int64_t> ticks;
  auto t = loop.createTimer(500, [&] { ticks.push_back(loop.nowMs()); });
  loop.advance(1600);
  EXPECT_EQ(ticks, (std::vector<int64_t>{500, 1000, 1500}));
}

TEST(FakeEventLoop, ChangingTheIntervalRestartsTheWaitTheSameIntervalChangesNothing) {
  FakeEventLoop loop;
  std::vector<int64_t> ticks;
  auto t = loop.createTimer(500, [&] { ticks.push_back(loop.nowMs()); });
  loop.advance(300);
  t->setInterval(500);  // same: the tick still comes at 500
  loop.advance(250);
  EXPECT_EQ(ticks, (std::vector<int64_t>{500}));
  loop.advance(50);  // now 600
  t->setInterval(10);
  loop.advance(15);
  EXPECT_EQ(ticks, (std::vector<int64_t>{500, 610}));
}

TEST(FakeEventLoop, HandlerThatChangesItsIntervalRestartsFromTheTick) {
  FakeEventLoop loop;
  std::vector<int64_t> ticks;
  std::unique_ptr<platform::Timer> t;
  t = loop.createTimer(10, [&] {
    ticks.push_back(loop.nowMs());
    t->setInterval(500);
  });
  loop.advance(1100);
  EXPECT_EQ(ticks, (std::vector<int64_t>{10, 510, 1010}));
}

TEST(FakeEventLoop, BusySpellGivesOneTickPerTimerNotAQueue) {
  FakeEventLoop loop;
  std::vector<int64_t> fast, slow;
  auto a = loop.createTimer(500, [&] { fast.push_back(loop.nowMs()); });
  auto b = loop.createTimer(3000, [&] { slow.push_back(loop.nowMs()); });
  loop.busy(2000);
  EXPECT_EQ(fast, (std::vector<int64_t>{2000}));
  EXPECT_TRUE(slow.empty());
  loop.advance(500);
  EXPECT_EQ(fast, (std::vector<int64_t>{2000, 2500}));  // the period continues from the busy end
}

// A handler that runs the loop (the probe waiting for its echoes) sees the other timers tick,
// never its own timer again: its ticks due meanwhile are dropped, and the next comes on its grid.
TEST(FakeEventLoop, ATimersTickNeverNestsIntoItself) {
  FakeEventLoop loop;
  std::vector<int64_t> starts, ends, others;
  int depth = 0, deepest = 0;
  std::unique_ptr<platform::Timer> slow = loop.createTimer(3000, [&] {
    deepest = std::max(deepest, ++depth);
    starts.push_back(loop.nowMs());
    if (starts.size() == 1) loop.processEventsFor(7000);  // longer than two periods
    ends.push_back(loop.nowMs());
    --depth;
  });
  auto fast = loop.createTimer(1000, [&] { others.push_back(loop.nowMs()); });
  loop.advance(10000);
  EXPECT_EQ(starts, (std::vector<int64_t>{3000}));
  EXPECT_EQ(others, (std::vector<int64_t>{1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000}));
  loop.advance(5000);  // 6000 and 9000 were dropped
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(starts, (std::vector<int64_t>{3000, 12000, 15000}));
  EXPECT_EQ(ends, (std::vector<int64_t>{10000, 12000, 15000}));
}

// A handler that keeps the thread busy without running the loop is a busy spell: the tick that
// fell due meanwhile comes once, late, and the grid goes on.
TEST(FakeEventLoop, ATickThatKeepsTheThreadBusyIsFollowedByOneLateTick) {
  FakeEventLoop loop;
  std::vector<int64_t> starts;
  auto slow = loop.createTimer(3000, [&] {
    starts.push_back(loop.nowMs());
    if (starts.size() == 1) loop.busy(4000);
  });
  loop.advance(9500);
  EXPECT_EQ(starts, (std::vector<int64_t>{3000, 7000, 9000}));
}

TEST(FakeEventLoop, ADueTickRunsBeforePostedWorkThatWaits) {
  FakeEventLoop loop;
  std::vector<int64_t> ticks;
  int pieces = 0;
  auto timer = loop.createTimer(10, [&] { ticks.push_back(loop.nowMs()); });
  for (int i = 0; i < 20; ++i)
    loop.post([&] {
      ++pieces;
      loop.busy(4);
    });
  loop.drain();  // 80 ms of work
  EXPECT_EQ(pieces, 20);
  EXPECT_EQ(ticks, (std::vector<int64_t>{12, 20, 32, 40, 52, 60, 72, 80}));
}

TEST(FakeEventLoop, PostedWorkRunsInOrderAlsoFromOtherThreads) {
  FakeEventLoop loop;
  std::vector<int> order;
  loop.post([&] { order.push_back(1); });
  std::thread([&] { loop.post([&] { order.push_back(2); }); }).join();
  loop.drain();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(FakeEventLoop, DestroyedTimerNeverTicks) {
  FakeEventLoop loop;
  int ticks = 0;
  auto t = loop.createTimer(100, [&] { ++ticks; });
  loop.advance(150);
  t.reset();
  loop.advance(1000);
  EXPECT_EQ(ticks, 1);
}

TEST(EventLoop, InvokeAndWaitRunsOnTheLoopAndReturnsAfterIt) {
  FakeEventLoop loop;
  bool ran = false, returned = false;
  platform::StopSource stop;
  std::thread reader([&] { returned = loop.invokeAndWait([&] { ran = true; }, stop.token()); });
  ASSERT_TRUE(loop.waitForPosted(5000));
  loop.drain();
  reader.join();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(returned);
}

TEST(EventLoop, StopWakesAWaiterAndTheWorkNeverRuns) {
  FakeEventLoop loop;
  bool ran = false, returned = true;
  platform::StopSource stop;
  std::thread reader([&] { returned = loop.invokeAndWait([&] { ran = true; }, stop.token()); });
  ASSERT_TRUE(loop.waitForPosted(5000));
  stop.requestStop();
  reader.join();  // returns although the loop never ran the work
  loop.drain();
  EXPECT_FALSE(returned);
  EXPECT_FALSE(ran);
}

}  // namespace
