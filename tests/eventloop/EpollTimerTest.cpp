// How the epoll loop spends its wake-ups on timers: ticks that fall due close together come in
// one, as Qt's coarse timers do, each within a twentieth of its interval.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/linux/EpollEventLoop.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(EpollEventLoopTimers, TicksDueCloseTogetherShareOneWakeUp) {
  platform::linux_::EpollEventLoop loop;
  struct Tick {
    char timer;
    Clock::time_point at;
  };
  std::vector<Tick> ticks;
  auto first = loop.createTimer(200, [&] { ticks.push_back({'a', Clock::now()}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(6));  // within a's 10 ms of leeway
  const Clock::time_point secondMade = Clock::now();
  auto second = loop.createTimer(200, [&] { ticks.push_back({'b', Clock::now()}); });
  // A third, far apart, keeps its own time.
  auto third = loop.createTimer(300, [&] { ticks.push_back({'c', Clock::now()}); });
  loop.processEventsFor(350);

  ASSERT_EQ(ticks.size(), 3u);
  // Both in the same round, in the order they fell due, and not before the later one was due.
  EXPECT_EQ(ticks[0].timer, 'a');
  EXPECT_EQ(ticks[1].timer, 'b');
  EXPECT_LT(ticks[1].at - ticks[0].at, std::chrono::milliseconds(2));
  EXPECT_GE(ticks[0].at, secondMade + std::chrono::milliseconds(200));
  EXPECT_EQ(ticks[2].timer, 'c');
  EXPECT_GE(ticks[2].at - ticks[1].at, std::chrono::milliseconds(90));
}

// A tick that came late to share the wake-up runs after the one that is on time: a probe tick does
// not hold up a Heartbeat.
TEST(EpollEventLoopTimers, ATickThatWaitedForTheWakeUpRunsAfterTheOneOnTime) {
  platform::linux_::EpollEventLoop loop;
  std::vector<std::pair<char, Clock::time_point>> ticks;
  auto slow = loop.createTimer(400, [&] { ticks.emplace_back('s', Clock::now()); });  // may wait 20 ms
  std::this_thread::sleep_for(std::chrono::milliseconds(6));
  // Its second tick falls due 6 ms after the slow one's first, within that one's leeway.
  auto fast = loop.createTimer(200, [&] { ticks.emplace_back('f', Clock::now()); });
  loop.processEventsFor(450);
  ASSERT_EQ(ticks.size(), 3u);
  EXPECT_EQ(ticks[0].first, 'f');
  EXPECT_EQ(ticks[1].first, 'f');
  EXPECT_EQ(ticks[2].first, 's');
  EXPECT_LT(ticks[2].second - ticks[1].second, std::chrono::milliseconds(2));
}

}  // namespace
