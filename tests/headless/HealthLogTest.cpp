// What the program without a window logs of the adapters' health, on the fake loop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "frontend/headless/HealthLog.h"
#include "platform/fake/FakeEventLoop.h"
#include "platform/fake/FakeGpuReadings.h"
#include "platform/fake/FakeServices.h"
#include "support/RecordingLog.h"

namespace {

using frontend::headless::HealthLog;
using frontend::headless::LogLevel;
using ::testing::ElementsAre;

platform::GpuReading reading(std::optional<double> load, std::optional<double> celsius, const char* source) {
  platform::GpuReading r;
  r.utilizationPercent = load;
  r.temperatureCelsius = celsius;
  r.source = source;
  return r;
}

TEST(HealthLog, ReadingsLineNamesEachAdapterByIndexAndName) {
  const std::vector<platform::GpuAdapter> two{{"RX 6800", "0000:03:00.0"}, {"UHD 630", "0000:00:02.0"}};
  struct Row {
    std::vector<platform::GpuAdapter> adapters;
    std::vector<platform::GpuReading> readings;
    const char* line;
  };
  const Row rows[] = {
      {{}, {}, "GPU readings: no video adapter found"},
      {two, {{}, {}}, "GPU readings: no adapter gives readings"},
      {two, {reading(37, 61.5, "amdgpu"), {}},
       "GPU readings: adapter 0 \"RX 6800\": load 37 %, temperature 62 °C (amdgpu); adapter 1 \"UHD 630\": no readings"},
      {two, {reading(std::nullopt, 40, "amdgpu"), reading(99, std::nullopt, "NVML")},
       "GPU readings: adapter 0 \"RX 6800\": load unknown, temperature 40 °C (amdgpu); adapter 1 \"UHD 630\": load 99 "
       "%, temperature unknown (NVML)"},
  };
  for (const Row& row : rows) EXPECT_EQ(HealthLog::readingsLine(row.adapters, row.readings), row.line);
}

struct Rig {
  platform::fake::FakeEventLoop loop;
  std::shared_ptr<platform::fake::FakeGpuReadings> readings = std::make_shared<platform::fake::FakeGpuReadings>();
  platform::fake::FakeReboot reboot;
  platform::fake::FakePowerOff powerOff;
  headless_test::RecordingLog log;
  watch::HealthWatch health{loop, readings, reboot, powerOff, {"Нет действий", "перезагрузка через 2 минуты"},
                            [](std::function<void()> work) { work(); }};
};

// A machine without readings says so once and acts never, the rules on or off.
TEST(HealthLog, NoReadingsIsSaidOnceAndNothingActs) {
  Rig rig;
  watch::HealthSettings on;
  on.lowLoadOn = true;
  on.hotOn = true;
  rig.health.setSettings(on);
  rig.health.setAdapters({{"Adapter", "0000:01:00.0"}});
  HealthLog log(rig.health, rig.loop, rig.log);
  rig.loop.advance(60 * 60000);
  EXPECT_THAT(rig.log.texts(),
              ElementsAre("setting: low-load rule on: average load below 30 % for 10 min, then \"перезагрузка через 2 "
                          "минуты\"",
                          "setting: overheating rule on: an adapter at 90 °C or more for 30 s, then \"выключение "
                          "через 59 с\"",
                          "GPU readings: no adapter gives readings; the rules do nothing without readings"));
  EXPECT_EQ(rig.reboot.requests + rig.powerOff.requests, 0);
}

// Readings once a minute; the hot spell's start, its action, the window and the power-off.
TEST(HealthLog, ReadingsEveryMinuteAndTheRulesStepsAreLogged) {
  Rig rig;
  watch::HealthSettings hot;
  hot.hotOn = true;
  hot.hotCelsius = 80;
  rig.health.setSettings(hot);
  rig.health.setAdapters({{"RX 6800", "0000:03:00.0"}});
  rig.readings->byLocation["0000:03:00.0"] = reading(90, 70, "amdgpu");
  HealthLog log(rig.health, rig.loop, rig.log);
  rig.loop.advance(125000);
  EXPECT_EQ(rig.log.startingWith("GPU readings").size(), 3u) << "at 5 s, 65 s and 125 s";
  const size_t before = rig.log.entries.size();
  rig.readings->byLocation["0000:03:00.0"] = reading(90, 85, "amdgpu");
  rig.loop.advance(35000 + 60000);
  std::vector<std::string> rules;
  for (size_t i = before; i < rig.log.entries.size(); ++i)
    if (rig.log.entries[i].second.rfind("GPU readings", 0) != 0) rules.push_back(rig.log.entries[i].second);
  EXPECT_THAT(rules, ElementsAre("overheating rule: counting (an adapter at 80 °C or more, acts after 30 s)",
                                 "overheating rule: acts",
                                 "overheating rule: countdown window shown: \"выключение через 59 с\"",
                                 "power-off requested: accepted", "overheating rule: countdown window closed"));
  EXPECT_EQ(rig.powerOff.requests, 1);
}

TEST(HealthLog, AnAdapterThatStopsGivingReadingsIsOneWarning) {
  Rig rig;
  watch::HealthSettings low;
  low.lowLoadOn = true;
  rig.health.setSettings(low);
  rig.health.setOnline(true);
  rig.health.setAdapters({{"RX 6800", "0000:03:00.0"}});
  rig.readings->byLocation["0000:03:00.0"] = reading(5, 50, "amdgpu");
  HealthLog log(rig.health, rig.loop, rig.log);
  rig.loop.advance(60000);
  rig.readings->byLocation.clear();
  rig.loop.advance(10 * 60000);
  std::vector<std::string> warnings;
  for (const auto& [level, text] : rig.log.entries)
    if (level == LogLevel::Warning) warnings.push_back(text);
  EXPECT_THAT(warnings, ElementsAre("adapter \"RX 6800\" gives no readings any more; the rules wait for them"));
  EXPECT_THAT(rig.log.startingWith("low-load rule"),
              ElementsAre("low-load rule: counting (average load below 30 %, acts after 10 min)",
                          "low-load rule: cancelled: an adapter gives no readings"));
  EXPECT_EQ(rig.reboot.requests, 0);
}

}  // namespace
