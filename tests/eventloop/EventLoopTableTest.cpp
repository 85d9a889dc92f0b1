// One table of the event loop's promises, held by every loop the program runs on: timers and
// their interval rule, ticks that never queue up and never nest into themselves, ticks on their
// period's grid around a long tick, ticks that never wait behind posted work, work posted from
// other threads, blocking calls that a stop request wakes, events served while a handler waits,
// and quit at any moment. On the real loops times are measured, so each case asserts what must
// hold however slow the machine is (a lower bound, an order, a count) and leaves generous room
// above; on the fake the times are exact. The timed cases print the times they saw.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "LoopKinds.h"

namespace {

using namespace loop_test;

template <typename Kind>
class EventLoopTable : public ::testing::Test {
 protected:
  Kind kind;
  platform::EventLoop& loop() { return kind.loop; }
  // Spins in short steps until `done` holds; for the real loops a slow machine only takes longer.
  template <typename Done>
  bool spinUntil(Done done, int limitMs = 5000) {
    for (int waited = 0; waited < limitMs && !done(); waited += 5) {
      kind.settle();
      kind.spin(5);
    }
    return done();
  }
};

TYPED_TEST_SUITE(EventLoopTable, Kinds, KindNames);

TYPED_TEST(EventLoopTable, TimerTicksEveryIntervalAndNotBeforeTheFirstInterval) {
  std::vector<int64_t> ticks;
  const int64_t created = this->loop().nowMs();
  auto timer = this->loop().createTimer(20, [&] { ticks.push_back(this->loop().nowMs()); });
  ASSERT_TRUE(this->spinUntil([&] { return ticks.size() >= 3; }));
  EXPECT_GE(ticks[0] - created, 19);
  for (size_t i = 1; i < ticks.size(); ++i) EXPECT_GE(ticks[i] - ticks[i - 1], 1) << "tick " << i;
}

TYPED_TEST(EventLoopTable, SameIntervalKeepsTheWaitADifferentOneRestartsIt) {
  int ticks = 0;
  auto timer = this->loop().createTimer(60, [&] { ++ticks; });
  // Setting 60 again every 20 ms must not keep pushing the tick away.
  for (int i = 0; i < 6; ++i) {
    this->kind.spin(20);
    timer->setInterval(60);
  }
  EXPECT_GE(ticks, 1);

  const int before = ticks;
  int64_t tickAt = -1;
  auto restarted = this->loop().createTimer(1000, [&] { tickAt = this->loop().nowMs(); });
  this->kind.spin(40);
  const int64_t changed = this->loop().nowMs();
  restarted->setInterval(100);
  EXPECT_EQ(restarted->interval(), 100);
  ASSERT_TRUE(this->spinUntil([&] { return tickAt >= 0; }));
  EXPECT_GE(tickAt - changed, 99) << "the new wait starts at the change";
  EXPECT_LT(tickAt - changed, 1000) << "a change does not wait out the old interval";
  EXPECT_GE(ticks, before);
}

TYPED_TEST(EventLoopTable, HandlerThatChangesItsIntervalRestartsFromTheTick) {
  std::vector<int64_t> ticks;
  std::unique_ptr<platform::Timer> timer;
  timer = this->loop().createTimer(10, [&] {
    ticks.push_back(this->loop().nowMs());
    timer->setInterval(80);
  });
  ASSERT_TRUE(this->spinUntil([&] { return ticks.size() >= 3; }));
  EXPECT_GE(ticks[1] - ticks[0], 79);
  // A late tick may bring the next one closer (the real loops keep their beat), never the one after.
  EXPECT_GE(ticks[2] - ticks[0], 159);
}

TYPED_TEST(EventLoopTable, BusySpellGivesOneTickNotAQueueAndThePeriodContinuesFromIt) {
  std::vector<int64_t> ticks;
  auto timer = this->loop().createTimer(30, [&] { ticks.push_back(this->loop().nowMs()); });
  this->kind.busy(300);  // ten periods pass with nothing served
  ASSERT_TRUE(this->spinUntil([&] { return ticks.size() >= 2; }));
  EXPECT_GE(ticks[0], 300);
  EXPECT_GE(ticks[1] - ticks[0], 29) << "a queued tick would follow at once";
}

TYPED_TEST(EventLoopTable, TickNeverNestsIntoItselfWhileOthersAndPostsAreServedInItsWait) {
  // A handler that waits for a reply the way the probe does, and one that opens a modal box: ten
  // of its own periods each.
  for (const bool box : {false, true}) {
    SCOPED_TRACE(box ? "a modal box" : "a wait in the loop");
    int depth = 0, deepest = 0, waits = 0, otherTicks = 0;
    bool postedRan = false;
    auto other = this->loop().createTimer(10, [&] { ++otherTicks; });
    auto waiting = this->loop().createTimer(20, [&] {
      ++depth;
      deepest = std::max(deepest, depth);
      if (waits++ == 0) {
        std::thread([&] { this->loop().post([&] { postedRan = true; }); }).join();
        if (box)
          this->kind.modal(200);
        else
          this->loop().processEventsFor(200);
      }
      --depth;
    });
    ASSERT_TRUE(this->spinUntil([&] { return waits >= 2; }));
    EXPECT_EQ(deepest, 1);
    EXPECT_TRUE(postedRan);
    EXPECT_GE(otherTicks, 5) << "other timers tick during the wait";
  }
}

// How a timer's first tick spends its time, and the ticks that the rule of time gives then: a
// tick that runs the loop drops its own ticks due meanwhile and the next comes on the grid; a
// tick that keeps the thread busy is followed by one late tick, right after it.
enum class Spends { WaitingInTheLoop, InAModalBox, Busy };
struct LongTick {
  const char* name;
  Spends how;
  int ms;
  std::vector<int64_t> ticks;  // after the timer's creation
};
constexpr int kGridPeriodMs = 100;
const LongTick kLongTicks[] = {
    {"waits 130 ms in the loop", Spends::WaitingInTheLoop, 130, {100, 300, 400}},
    {"waits 350 ms in the loop", Spends::WaitingInTheLoop, 350, {100, 500, 600}},
    {"opens a modal box for 130 ms", Spends::InAModalBox, 130, {100, 300, 400}},
    {"opens a modal box for 350 ms", Spends::InAModalBox, 350, {100, 500, 600}},
    {"is busy 130 ms", Spends::Busy, 130, {100, 230, 300}},
    {"is busy 350 ms", Spends::Busy, 350, {100, 450, 550}},
};
// Room above a measured time for a machine that is slow to wake the thread: less than a period,
// so that a tick dropped that should have come, or one that came that should have been dropped,
// still shows.
constexpr int kLateMs = 60;

std::string listed(const std::vector<int64_t>& times) {
  std::string text;
  for (int64_t t : times) text += (text.empty() ? "" : "/") + std::to_string(t);
  return text;
}

TYPED_TEST(EventLoopTable, TicksKeepTheirPeriodsGridAroundALongTick) {
  for (const LongTick& c : kLongTicks) {
    SCOPED_TRACE(c.name);
    std::vector<int64_t> ticks;
    const int64_t created = this->loop().nowMs();
    auto timer = this->loop().createTimer(kGridPeriodMs, [&] {
      ticks.push_back(this->loop().nowMs() - created);
      if (ticks.size() != 1) return;
      if (c.how == Spends::WaitingInTheLoop) this->loop().processEventsFor(c.ms);
      if (c.how == Spends::InAModalBox) this->kind.modal(c.ms);
      if (c.how == Spends::Busy) this->kind.busy(c.ms);
    });
    ASSERT_TRUE(this->spinUntil([&] { return ticks.size() >= c.ticks.size(); }));
    timer.reset();
    std::printf("[ times ] %s loop, a %d ms timer whose first tick %s: %s ms\n", TypeParam::kName, kGridPeriodMs,
                c.name, listed(ticks).c_str());
    if (TypeParam::kVirtualTime) {
      EXPECT_EQ(ticks, c.ticks);
      continue;
    }
    for (size_t i = 0; i < c.ticks.size(); ++i) {
      // A millisecond of room below: the loops' clocks are read in whole milliseconds.
      EXPECT_GE(ticks[i], c.ticks[i] - 1) << "tick " << i;
      EXPECT_LE(ticks[i], c.ticks[i] + kLateMs) << "tick " << i;
    }
  }
}

// Reports that each take a few milliseconds, posted from a reader thread faster than the loop
// handles them: the link tick still comes on time, between two reports, however long the queue
// behind it has grown.
TYPED_TEST(EventLoopTable, TicksKeepTheirPeriodWhileWorkIsPostedFasterThanItIsHandled) {
  constexpr int kPieces = 150, kPieceMs = 4, kPeriodMs = 20;
  std::vector<int64_t> ticks;
  int handled = 0;
  int64_t firstHandled = -1, lastHandled = -1;
  std::atomic<int> done{0};
  auto timer = this->loop().createTimer(kPeriodMs, [&] { ticks.push_back(this->loop().nowMs()); });
  std::jthread poster([&] {
    for (int i = 0; i < kPieces; ++i) {
      this->loop().post([&] {
        if (firstHandled < 0) firstHandled = this->loop().nowMs();
        this->kind.busy(kPieceMs);
        lastHandled = this->loop().nowMs();
        ++handled;
        ++done;
      });
      sleepMs(1);  // one report a millisecond, a quarter of the time one takes
    }
  });
  ASSERT_TRUE(this->spinUntil([&] { return done.load() == kPieces; }, 60'000));
  poster.join();
  timer.reset();
  EXPECT_EQ(handled, kPieces);
  // The longest time without a tick while the reports were handled.
  int64_t last = firstHandled, longest = 0;
  for (int64_t t : ticks) {
    if (t <= firstHandled || t > lastHandled) continue;
    longest = std::max(longest, t - last);
    last = t;
  }
  longest = std::max(longest, lastHandled - last);
  std::printf("[ times ] %s loop, a %d ms timer while %d reports of %d ms were handled in %lld ms: longest "
              "time without a tick %lld ms\n",
              TypeParam::kName, kPeriodMs, kPieces, kPieceMs, static_cast<long long>(lastHandled - firstHandled),
              static_cast<long long>(longest));
  // A tick waits for the report that runs when it falls due, never for the queue.
  if (TypeParam::kVirtualTime) {
    EXPECT_LE(longest, kPeriodMs + kPieceMs);
  } else {
    EXPECT_LE(longest, kPeriodMs + kPieceMs + kLateMs);
  }
}

TYPED_TEST(EventLoopTable, PostedWorkRunsInOrderAlsoFromOtherThreads) {
  std::vector<int> order;
  std::atomic<bool> posted{false};
  this->loop().post([&] { order.push_back(1); });
  std::thread([&] {
    this->loop().post([&] { order.push_back(2); });
    posted = true;
  }).join();
  this->loop().post([&] { order.push_back(3); });
  ASSERT_TRUE(this->spinUntil([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TYPED_TEST(EventLoopTable, ProcessPendingEventsRunsPostedWorkWithoutWaiting) {
  bool ran = false;
  this->loop().post([&] { ran = true; });
  this->loop().processPendingEvents();
  EXPECT_TRUE(ran);
}

TYPED_TEST(EventLoopTable, DestroyedTimerNeverTicksAlsoWhenItIsDestroyedInItsOwnTick) {
  int ticks = 0, selfEnded = 0;
  auto timer = this->loop().createTimer(10, [&] { ++ticks; });
  std::unique_ptr<platform::Timer> once;
  once = this->loop().createTimer(10, [&] {
    ++selfEnded;
    once.reset();
  });
  ASSERT_TRUE(this->spinUntil([&] { return ticks >= 1; }));
  timer.reset();
  const int seen = ticks;
  this->kind.spin(60);
  EXPECT_EQ(ticks, seen);
  EXPECT_EQ(selfEnded, 1);
}

TYPED_TEST(EventLoopTable, InvokeAndWaitReturnsAfterTheWorkRanOnTheLoopThread) {
  bool ranOnLoop = false;
  std::atomic<bool> returned{false}, result{false};
  const auto loopThread = std::this_thread::get_id();
  platform::StopSource stop;
  std::thread reader([&] {
    result = this->loop().invokeAndWait([&] { ranOnLoop = std::this_thread::get_id() == loopThread; }, stop.token());
    returned = true;
  });
  const bool served = this->spinUntil([&] { return returned.load(); });
  if (!served) stop.requestStop();
  reader.join();
  ASSERT_TRUE(served);
  EXPECT_TRUE(ranOnLoop);
  EXPECT_TRUE(result);
}

TYPED_TEST(EventLoopTable, StopRequestWakesABlockedCallWithoutTheLoopRunningAndTheWorkNeverRuns) {
  std::atomic<bool> returned{false}, result{true};
  std::atomic<int> runs{0};
  platform::StopSource stop;
  std::thread reader([&] {
    result = this->loop().invokeAndWait([&] { ++runs; }, stop.token());
    returned = true;
  });
  stop.requestStop();
  reader.join();  // returns although this thread never ran the loop
  EXPECT_TRUE(returned);
  EXPECT_FALSE(result);
  this->kind.spin(10);
  EXPECT_EQ(runs, 0);  // work whose waiter gave up before it started never runs
}

TYPED_TEST(EventLoopTable, QuitBeforeTheLoopRunsEndsItAtOnce) {
  this->loop().quit();
  EXPECT_TRUE(this->loop().quitting());
  this->kind.run();  // would never return if the request had been dropped
  SUCCEED();
}

TYPED_TEST(EventLoopTable, WorkPostedFromAnotherThreadWakesTheRunningLoopAndCanEndIt) {
  std::jthread poster([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the loop is asleep by then
    this->loop().post([this] { this->loop().quit(); });
  });
  this->kind.run();
  EXPECT_TRUE(this->loop().quitting());
}

}  // namespace
