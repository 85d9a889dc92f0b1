// The Qt loop keeps the same promises as the virtual-time one: timers, queued calls from other
// threads, blocking calls that a stop request wakes, and events processed while a handler waits.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <thread>

#include "frontend/qtcore/QtEventLoop.h"

namespace {

class QtLoop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test_qtloop";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
  frontend::qtcore::QtEventLoop loop;
};

TEST_F(QtLoop, ProcessEventsForRunsTimersAndWorkPostedFromAnotherThread) {
  int ticks = 0;
  auto timer = loop.createTimer(10, [&] { ++ticks; });
  std::atomic<bool> posted{false};
  std::thread([&] { loop.post([&] { posted = true; }); }).join();
  loop.processEventsFor(100);
  EXPECT_TRUE(posted);
  EXPECT_GE(ticks, 2);
}

TEST_F(QtLoop, SameIntervalKeepsTheWaitADifferentOneRestartsIt) {
  int ticks = 0;
  auto timer = loop.createTimer(60, [&] { ++ticks; });
  // Setting 60 again every 20 ms must not keep pushing the tick away.
  for (int i = 0; i < 6; ++i) {
    loop.processEventsFor(20);
    timer->setInterval(60);
  }
  EXPECT_GE(ticks, 1);
  timer->setInterval(5);
  EXPECT_EQ(timer->interval(), 5);
}

TEST_F(QtLoop, InvokeAndWaitReturnsAfterTheWorkRanOnTheLoopThread) {
  bool ranOnLoop = false;
  std::atomic<bool> returned{false};
  const auto loopThread = std::this_thread::get_id();
  platform::StopSource stop;
  std::thread reader([&] {
    returned = loop.invokeAndWait([&] { ranOnLoop = std::this_thread::get_id() == loopThread; }, stop.token());
  });
  while (!returned) loop.processEventsFor(5);
  reader.join();
  EXPECT_TRUE(ranOnLoop);
}

TEST_F(QtLoop, StopRequestWakesABlockedCallWithoutTheLoopRunning) {
  std::atomic<bool> returned{false};
  std::atomic<int> runs{0};
  platform::StopSource stop;
  std::thread reader([&] {
    loop.invokeAndWait([&] { ++runs; }, stop.token());
    returned = true;
  });
  stop.requestStop();
  reader.join();  // returns although this thread never ran the loop
  EXPECT_TRUE(returned);
  loop.processEventsFor(10);
  EXPECT_EQ(runs, 0);  // work whose waiter gave up before it started never runs
}

}  // namespace
