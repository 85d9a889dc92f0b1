// The link tick: when the queries and Heartbeats go out, and what a Heartbeat carries.
#include <gtest/gtest.h>

#include <algorithm>

#include "LinkRig.h"

namespace linktest {
namespace {

using Frames = std::vector<std::string>;

// A service manager's watchdog hears every tick, also while no device is linked: the program is
// alive whether or not a watchdog device is plugged in.
TEST(LinkTick, EveryTickTellsTheWatcherThatTheProgramIsAliveLinkedOrNot) {
  struct Heard : platform::Liveness {
    std::vector<int64_t> at;
    platform::EventLoop* loop = nullptr;
    void alive() override { at.push_back(loop->nowMs()); }
  };
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "linked" : "no device");
    Heard heard;
    LinkRig rig;
    heard.loop = &rig.loop;
    rig.useLiveness(heard);
    rig.start();
    if (linked) rig.bus().preset("korvel", kKorvel);
    rig.loop.advance(1020);
    EXPECT_EQ(heard.at, linked ? (std::vector<int64_t>{10, 510, 1010}) : (std::vector<int64_t>{500, 1000}));
  }
}

TEST(LinkTick, FirstTickComesTenMsAfterTheLinkWithBothQueriesThenEvery500Ms) {
  LinkRig rig;
  rig.start();
  rig.bus().preset("korvel", kKorvel);
  rig.loop.advance(1023);  // the first pass runs from the loop at 0 ms
  ASSERT_EQ(rig.allFrames(), (Frames{"ReadSettings", "ReadStatistics", "Heartbeat", "Heartbeat", "Heartbeat"}));
  EXPECT_EQ(rig.writes[0].atMs, 10);
  EXPECT_EQ(rig.writes[2].atMs, 10);
  EXPECT_EQ(rig.writes[3].atMs, 510);
  EXPECT_EQ(rig.writes[4].atMs, 1010);
  EXPECT_EQ(rig.form().Timer1->interval(), 500);
  // Every write is the device's whole output report, the report ID 0 first.
  for (const Write& w : rig.writes) {
    EXPECT_EQ(w.bytes.size(), 65u);
    EXPECT_EQ(w.bytes[0], 0);
  }
}

TEST(LinkTick, UnlinkedTickSendsNothingButStillOpensTheCountdownWindow) {
  LinkRig rig;
  rig.startAndRun();
  rig.loop.advance(1000);
  EXPECT_TRUE(rig.writes.empty());
  rig.form().CardLossPending = true;
  rig.form().SettingsQueryPending = true;  // stays set until a tick finds a device linked
  rig.loop.advance(500);
  EXPECT_TRUE(rig.writes.empty());
  EXPECT_TRUE(rig.program().Tool()->form.visible());
  EXPECT_FALSE(rig.form().CardLossPending);
  EXPECT_TRUE(rig.form().SettingsQueryPending);
}

TEST(LinkTick, BothQueryButtonsWithinOnePeriodAreServedByOneTickSettingsFirst) {
  LinkRig rig;
  rig.startLinked();
  app::TMainForm& f = rig.form();
  rig.loop.advance(100);
  f.JvOutlookBar1.userClickButton(f.OutlookStatistics);
  rig.loop.advance(100);
  f.JvOutlookBar1.userClickButton(f.OutlookCountdown);
  rig.loop.advance(300);  // the tick at 510
  EXPECT_EQ(rig.newFrames(), (Frames{"ReadSettings", "ReadStatistics", "Heartbeat"}));
  EXPECT_EQ(rig.writes.back().atMs, 510);
  rig.loop.advance(500);
  EXPECT_EQ(rig.newFrames(), Frames{"Heartbeat"});
  EXPECT_EQ(f.Timer1->interval(), 500);
}

// The clear-statistics command drops a pending settings query and sets the period to 500 ms: sent
// inside the 10 ms after a link, the first tick then comes 500 ms later, without ReadSettings.
TEST(LinkTick, ClearStatisticsRightAfterALinkMovesTheFirstTickTo500Ms) {
  LinkRig rig;
  rig.start();
  rig.bus().preset("korvel", kKorvel);
  rig.loop.drain();
  rig.desktop.onMessageBox = [](const platform::MessageBoxRequest&) { return platform::BoxAnswer::Yes; };
  rig.form().BitBtn2Click();
  EXPECT_EQ(rig.newFrames(), Frames{"ClearStatistics"});
  rig.loop.advance(499);
  EXPECT_TRUE(rig.newFrames().empty());
  rig.loop.advance(1);
  EXPECT_EQ(rig.newFrames(), (Frames{"ReadStatistics", "Heartbeat"}));
}

TEST(LinkTick, HeartbeatCarriesTheKeepOnMarkerAndOneClockReading) {
  struct Case {
    platform::LocalDateTime time;
    bool keepOn;
    std::vector<uint8_t> expected;  // indices 1 to 9
  };
  const Case cases[] = {
      {{2024, 12, 31, 23, 59, 58}, false, {19, 47, 0, 0, 24, 12, 31, 23, 59}},
      {{2024, 3, 5, 7, 9, 0}, true, {19, 47, 20, 20, 24, 3, 5, 7, 9}},
      {{2000, 1, 1, 0, 0, 0}, false, {19, 47, 0, 0, 0, 1, 1, 0, 0}},
      {{2255, 6, 1, 12, 0, 0}, false, {19, 47, 0, 0, 255, 6, 1, 12, 0}},
      {{2256, 6, 1, 12, 0, 0}, true, {19, 47, 20, 20, 0, 6, 1, 12, 0}},
  };
  for (const Case& c : cases) {
    LinkRig rig;
    rig.startLinked();
    rig.clock.time = c.time;
    rig.form().CheckBox4.setChecked(c.keepOn);
    rig.loop.advance(500);
    ASSERT_EQ(rig.newFrames(), Frames{"Heartbeat"});
    const std::vector<uint8_t>& b = rig.writes.back().bytes;
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 1, b.begin() + 10), c.expected) << c.time.year;
    EXPECT_TRUE(std::all_of(b.begin() + 10, b.end(), [](uint8_t x) { return x == 0; }));
  }
}

// The minute turns while the capabilities are read: the Heartbeat carries the new one, read once.
TEST(LinkTick, TheClockIsReadAfterTheCapabilities) {
  LinkRig rig;
  rig.startLinked();
  rig.clock.time = {2024, 12, 31, 23, 59, 59};
  rig.bus().onCapsRead = [&] { rig.clock.time = {2025, 1, 1, 0, 0, 0}; };
  rig.loop.advance(500);
  const std::vector<uint8_t>& b = rig.writes.back().bytes;
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 5, b.begin() + 10), (std::vector<uint8_t>{25, 1, 1, 0, 0}));
}

TEST(LinkTick, HeartbeatsGoOnWhileAConfirmationBoxIsOpen) {
  LinkRig rig;
  rig.startLinked();
  rig.desktop.onMessageBox = [&](const platform::MessageBoxRequest&) {
    rig.loop.advance(1600);  // the user reads the question
    return platform::BoxAnswer::No;
  };
  rig.form().BitBtn2Click();
  EXPECT_EQ(rig.newFrames(), (Frames{"Heartbeat", "Heartbeat", "Heartbeat"}));
}

TEST(LinkTick, AfterABusySpellOneTickRunsAndThePeriodGoesOnFromThere) {
  LinkRig rig;
  rig.startLinked();
  rig.loop.busy(2000);
  EXPECT_EQ(rig.newFrames(), Frames{"Heartbeat"});
  const int64_t late = rig.writes.back().atMs;
  rig.loop.advance(500);
  EXPECT_EQ(rig.newFrames(), Frames{"Heartbeat"});
  EXPECT_EQ(rig.writes.back().atMs, late + 500);
}

}  // namespace
}  // namespace linktest
