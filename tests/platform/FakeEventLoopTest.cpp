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
