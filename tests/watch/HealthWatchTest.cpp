// The rig-health rules on the fake loop's clock: readings every 5 s, the countdown windows, and
// the reboot and the power-off through their doubles.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fake/FakeEventLoop.h"
#include "platform/fake/FakeGpuReadings.h"
#include "platform/fake/FakeServices.h"
#include "watch/HealthWatch.h"

namespace {

using watch::HealthEvent;
using watch::HealthRule;
using watch::HealthSettings;

// One adapter's reading in a step; nothing is "no readings".
struct Read {
  std::optional<double> load;
  std::optional<double> celsius;
};

struct Step {
  Step(int64_t m, std::vector<Read> c, bool o = true, std::optional<HealthSettings> s = std::nullopt)
      : ms(m), cards(std::move(c)), online(o), settings(s) {}
  int64_t ms;               // how long the step lasts
  std::vector<Read> cards;  // adapters "A" and "B" in that order
  bool online;
  std::optional<HealthSettings> settings;  // set as the step begins
};

struct Case {
  const char* name;
  HealthSettings settings;
  std::vector<Step> steps;
  bool lowLoadWindow;
  bool hotWindow;
  int reboots;
  int powerOffs;
  std::vector<std::string> lost;  // the adapters warned of, in order
};

HealthSettings lowLoad(int percent, int minutes, bool onlyOnline = false) {
  HealthSettings s;
  s.lowLoadOn = true;
  s.lowLoadPercent = percent;
  s.lowLoadMinutes = minutes;
  s.lowLoadOnlyOnline = onlyOnline;
  return s;
}

HealthSettings hot(int celsius) {
  HealthSettings s;
  s.hotOn = true;
  s.hotCelsius = celsius;
  return s;
}

constexpr int64_t kMinute = 60000;
const Read kIdle{10, 50};
const Read kBusy{95, 70};
const Read kNone{};

class Recorder : public watch::HealthObserver {
 public:
  std::vector<std::string> lost;
  std::vector<HealthEvent> events;
  void healthEvent(const HealthEvent& event) override {
    events.push_back(event);
    if (event.kind == HealthEvent::Kind::ReadingsLost) lost.push_back(event.adapter);
  }
};

struct Rig {
  platform::fake::FakeEventLoop loop;
  std::shared_ptr<platform::fake::FakeGpuReadings> readings = std::make_shared<platform::fake::FakeGpuReadings>();
  platform::fake::FakeReboot reboot;
  platform::fake::FakePowerOff powerOff;
  Recorder recorder;
  watch::HealthWatch health{loop, readings, reboot, powerOff, {"Нет действий", "перезагрузка через 2 минуты"},
                            [](std::function<void()> work) { work(); }};

  Rig() {
    health.setAdapters({{"A", "0000:01:00.0"}, {"B", "0000:02:00.0"}});
    health.setObserver(&recorder);
  }
  void set(const std::vector<Read>& cards) {
    const char* locations[] = {"0000:01:00.0", "0000:02:00.0"};
    for (size_t i = 0; i < cards.size(); ++i) {
      platform::GpuReading r;
      r.utilizationPercent = cards[i].load;
      r.temperatureCelsius = cards[i].celsius;
      readings->byLocation[locations[i]] = r;
    }
  }
};

TEST(HealthWatch, RulesActOnlyOnReadingsThatHoldForTheirTime) {
  const Case cases[] = {
      {"below the threshold for the time: countdown, then the reset",
       lowLoad(30, 3), {{3 * kMinute + 10000, {kIdle, kIdle}}, {60000, {kIdle, kIdle}}}, true, false, 1, 0, {}},
      {"low for less than the time: nothing yet", lowLoad(30, 3), {{3 * kMinute - 5000, {kIdle, kIdle}}},
       false, false, 0, 0, {}},
      {"back above the threshold: nothing",
       lowLoad(30, 3), {{2 * kMinute, {kIdle, kIdle}}, {2 * kMinute, {kBusy, kBusy}}}, false, false, 0, 0, {}},
      {"above, then low again: the time counts from the new start",
       lowLoad(30, 3), {{2 * kMinute, {kIdle, kIdle}}, {10000, {kBusy, kBusy}}, {2 * kMinute, {kIdle, kIdle}}},
       false, false, 0, 0, {}},
      {"the average counts, not the idlest card", lowLoad(50, 3), {{4 * kMinute, {{5, 40}, {96, 70}}}},
       false, false, 0, 0, {}},
      {"a card without readings is left out of the average", lowLoad(30, 3), {{4 * kMinute, {kIdle, kNone}}},
       true, false, 0, 0, {}},
      {"network down with the option: nothing", lowLoad(30, 3, true),
       {{5 * kMinute, {kIdle, kIdle}, false}}, false, false, 0, 0, {}},
      {"network down without the option: countdown", lowLoad(30, 3, false),
       {{3 * kMinute + 10000, {kIdle, kIdle}, false}}, true, false, 0, 0, {}},
      {"the network going down midway drops the count", lowLoad(30, 3, true),
       {{2 * kMinute, {kIdle, kIdle}}, {10000, {kIdle, kIdle}, false}, {2 * kMinute, {kIdle, kIdle}}},
       false, false, 0, 0, {}},
      {"readings lost midway: no action and one warning", lowLoad(30, 3),
       {{2 * kMinute, {kIdle, kIdle}}, {5 * kMinute, {kIdle, kNone}}}, false, false, 0, 0, {"B"}},
      {"readings back: counting anew, and a second loss warns again", lowLoad(30, 3),
       {{2 * kMinute, {kIdle, kIdle}}, {10000, {kNone, kIdle}}, {2 * kMinute, {kIdle, kIdle}},
        {10000, {kNone, kIdle}}},
       false, false, 0, 0, {"A", "A"}},
      {"settings changed: counting anew", lowLoad(30, 3),
       {{2 * kMinute + 30000, {kIdle, kIdle}}, {2 * kMinute, {kIdle, kIdle}, true, lowLoad(40, 3)}}, false, false,
       0, 0, {}},
      {"settings changed, then the whole new time: countdown", lowLoad(30, 3),
       {{2 * kMinute + 30000, {kIdle, kIdle}}, {3 * kMinute + 10000, {kIdle, kIdle}, true, lowLoad(40, 3)}}, true,
       false, 0, 0, {}},
      {"the same settings again change nothing", lowLoad(30, 3),
       {{2 * kMinute, {kIdle, kIdle}}, {kMinute + 10000, {kIdle, kIdle}, true, lowLoad(30, 3)}}, true, false, 0, 0,
       {}},
      {"no adapter gives readings: nothing, and no warning", lowLoad(90, 3),
       {{10 * kMinute, {kNone, kNone}}}, false, false, 0, 0, {}},
      {"the rules off: nothing", HealthSettings{}, {{10 * kMinute, {{0, 100}, {0, 100}}}}, false, false, 0, 0, {}},

      {"hot for 30 s: countdown, then the power-off", hot(85), {{40000, {kIdle, {90, 85}}}, {60000, {kIdle, {90, 85}}}},
       false, true, 0, 1, {}},
      {"hot for less than 30 s: nothing", hot(85), {{30000, {kIdle, {90, 86}}}, {kMinute, {kIdle, kIdle}}}, false,
       false, 0, 0, {}},
      {"staying hot while the countdown runs does not restart it", hot(85), {{3 * kMinute, {kIdle, {90, 99}}}},
       false, true, 0, 1, {}},
      {"just below the threshold: nothing", hot(85), {{kMinute, {{90, 84.9}, kIdle}}}, false, false, 0, 0, {}},
      {"hot readings lost midway: the 30 s begin anew", hot(85),
       {{20000, {{90, 95}, kIdle}}, {10000, {kNone, kIdle}}, {20000, {{90, 95}, kIdle}}}, false, false, 0, 0, {"A"}},
      {"two cards hot in turn: neither for 30 s", hot(85),
       {{20000, {{90, 90}, kIdle}}, {20000, {kIdle, {90, 90}}}, {20000, {{90, 90}, kIdle}}}, false, false, 0, 0, {}},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.health.setSettings(c.settings);
    for (const Step& step : c.steps) {
      if (step.settings) rig.health.setSettings(*step.settings);
      rig.set(step.cards);
      rig.health.setOnline(step.online);
      rig.loop.advance(step.ms);
    }
    EXPECT_EQ(rig.health.lowLoadTool().form.visible() || rig.reboot.requests > 0, c.lowLoadWindow) << c.name;
    EXPECT_EQ(rig.health.hotTool().form.visible() || rig.powerOff.requests > 0, c.hotWindow) << c.name;
    EXPECT_EQ(rig.reboot.requests, c.reboots) << c.name;
    EXPECT_EQ(rig.powerOff.requests, c.powerOffs) << c.name;
    EXPECT_EQ(rig.recorder.lost, c.lost) << c.name;
  }
}

// A relink (the watchdog unplugged and back, or reset the rig meanwhile) counts anew.
TEST(HealthWatch, ARelinkCountsAnew) {
  Rig rig;
  bool linked = true;
  rig.health.setLinkState([&linked] { return linked; });
  rig.health.setSettings(lowLoad(30, 3));
  rig.set({kIdle, kIdle});
  rig.loop.advance(2 * kMinute);
  linked = false;
  rig.loop.advance(10000);
  linked = true;
  rig.loop.advance(2 * kMinute);
  EXPECT_FALSE(rig.health.lowLoadTool().form.visible()) << "4 min low, but only 2 since the relink";
  rig.loop.advance(kMinute + 10000);
  EXPECT_TRUE(rig.health.lowLoadTool().form.visible());
}

// The log's account of one low spell: the start, then the cancel with its cause.
TEST(HealthWatch, EachStartCancelAndActionIsTold) {
  Rig rig;
  rig.health.setSettings(lowLoad(30, 3));
  rig.set({kIdle, kIdle});
  rig.loop.advance(kMinute);
  rig.set({kBusy, kBusy});
  rig.loop.advance(5000);
  rig.set({kIdle, kIdle});
  rig.loop.advance(3 * kMinute + 5000);
  using K = HealthEvent::Kind;
  EXPECT_EQ(rig.recorder.events,
            (std::vector<HealthEvent>{{K::Started, HealthRule::LowLoad, {}, {}},
                                      {K::Cancelled, HealthRule::LowLoad, {}, "the load is back"},
                                      {K::Started, HealthRule::LowLoad, {}, {}},
                                      {K::Acts, HealthRule::LowLoad, {}, {}}}));
}

// A reading that takes longer than the interval is not joined by a second one; its answer comes
// back through the loop.
TEST(HealthWatch, ASlowReadingIsNotJoinedByAnother) {
  platform::fake::FakeEventLoop loop;
  auto readings = std::make_shared<platform::fake::FakeGpuReadings>();
  platform::fake::FakeReboot reboot;
  platform::fake::FakePowerOff powerOff;
  std::vector<std::function<void()>> running;
  watch::HealthWatch health(loop, readings, reboot, powerOff, {"Нет действий"},
                            [&](std::function<void()> work) { running.push_back(std::move(work)); });
  health.setAdapters({{"A", "0000:01:00.0"}});
  health.setSettings(hot(85));
  loop.advance(30000);
  ASSERT_EQ(running.size(), 1u);
  EXPECT_TRUE(health.readings().empty());
  running[0]();
  loop.drain();
  EXPECT_EQ(health.readings().size(), 1u);
  loop.advance(5000);
  EXPECT_EQ(running.size(), 2u);
}

// A reading that ends after the watch has gone hands its result to nobody.
TEST(HealthWatch, AReadingThatOutlivesTheWatchIsDropped) {
  platform::fake::FakeEventLoop loop;
  auto readings = std::make_shared<platform::fake::FakeGpuReadings>();
  platform::fake::FakeReboot reboot;
  platform::fake::FakePowerOff powerOff;
  std::function<void()> running;
  {
    watch::HealthWatch health(loop, readings, reboot, powerOff, {"Нет действий"},
                              [&](std::function<void()> work) { running = std::move(work); });
    health.setSettings(hot(85));
    loop.advance(5000);
  }
  ASSERT_TRUE(running);
  running();
  loop.drain();
  EXPECT_EQ(readings->reads, 1);
}

}  // namespace
