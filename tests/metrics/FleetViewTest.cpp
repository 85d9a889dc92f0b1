// The fleet view in the program: where korvel.prom goes (the option, else the settings file), and
// what the metrics show of the adapters' health as the health watch last saw it.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/fake/FakeGpuReadings.h"
#include "platform/fake/FakeServices.h"
#include "support/Loopback.h"
#include "support/FileText.h"
#include "support/ProgramRig.h"
#include "support/TextFormat.h"
#include "tests/support/TempDir.h"
#include "watch/HealthWatch.h"

namespace metrics_test {
namespace {

// Each row starts a whole program over a new temporary folder, with the value in the settings
// file, in the option, in both or empty, then looks at the files on disk, the info line and the
// warnings. A null and an empty string are different inputs here: null leaves the section or
// option out, empty writes a section with no value.
TEST(MetricsInTheProgram, TheTextfileFolderComesFromTheOptionElseTheSettingsFile) {
  struct Case {
    const char* name;
    const char* stored;  // KV_Metrics_Textfile's value, "@" standing for the test's folder; null: no section
    const char* option;  // --metrics-textfile, the same way; null: not given
    const char* written;  // the folder that gets korvel.prom; null: none
    const char* warning;  // the start of the one warning; null: none
  };
  const Case kCases[] = {
      {"the stored folder", "@/stored", nullptr, "@/stored", nullptr},
      {"the option wins", "@/stored", "@/given", "@/given", nullptr},
      {"the option alone", nullptr, "@/given", "@/given", nullptr},
      {"an empty value: off", "", nullptr, nullptr, nullptr},
      {"a relative folder: refused", "stored", nullptr, nullptr,
       "metrics: the settings file's KV_Metrics_Textfile: \"stored\" is no absolute folder"},
      {"a folder that is not there: said, the program goes on", "@/gone", nullptr, nullptr,
       "metrics textfile: cannot write @/gone/korvel.prom: No such file or directory"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path root = korvel_test::makeTempDir("korvel-fleet");
    std::filesystem::create_directory(root / "stored");
    std::filesystem::create_directory(root / "given");
    // Puts the test's folder in place of each "@": with root /tmp/x, "@/stored" becomes
    // "/tmp/x/stored", while "stored" has no "@" and stays relative, as the refusal row needs. The
    // text must not be null, since a std::string is built from it.
    const auto in = [&root](const char* text) {
      std::string s = text;
      for (size_t at = s.find('@'); at != std::string::npos; at = s.find('@', at + 1)) s.replace(at, 1, root.string());
      return s;
    };
    // Stands before the start of the program, because the warnings checked below are raised while
    // it starts.
    Warnings warnings;
    ProgramRig p;
    // The settings must be on disk before start() reads them. The row with a null value writes no
    // file here, so the option alone decides there.
    if (c.stored) p.writeSettings("[KV_hide]\r\nCheckboxVal=0\r\n[KV_Metrics_Textfile]\r\nCheckboxVal=" + in(c.stored) + "\r\n");
    app::Options options;
    if (c.option) options.metricsTextfile = in(c.option);
    p.start(options);
    // Both folders are looked at in each row, so "the option wins" also proves that nothing was
    // written to the stored folder. Where c.written is null, the && stops before in() gets the
    // null.
    for (const char* folder : {"@/stored", "@/given"}) {
      const bool expected = c.written && in(c.written) == in(folder);
      EXPECT_EQ(std::filesystem::exists(in(folder) + "/korvel.prom"), expected) << folder;
    }
    // The loop has not been advanced yet, so the file found here was written during the start and
    // does not wait for the first interval.
    if (c.written) {
      EXPECT_EQ(parseExposition(fileText(in(c.written) + "/korvel.prom")).value("korvel_device_linked"), 1);
      EXPECT_EQ(p.info, std::vector<std::string>{"metrics written to " + in(c.written) + "/korvel.prom every 5 s"});
    }
    if (c.warning) {
      // ASSERT, not EXPECT, because the next line indexes the first warning and must not run on an
      // empty list.
      ASSERT_EQ(warnings.lines.size(), 1u);
      // rfind from position 0 matches only at the start, so a warning may go on after the expected
      // text. The expected text goes through in() as well, because a row may name a path with "@".
      EXPECT_EQ(warnings.lines[0].rfind(in(c.warning), 0), 0u) << warnings.lines[0];
    } else {
      EXPECT_EQ(warnings.lines, std::vector<std::string>{});
    }
    EXPECT_TRUE(p.feeding());
    // One more interval gives the textfile another turn to write. For the "@/gone" row the folder
    // is still not there, and the count must stay at one warning.
    p.rig.loop.advance(metrics::Textfile::kIntervalMs);
    EXPECT_LE(warnings.lines.size(), 1u) << "a refusing folder is said once";
    std::filesystem::remove_all(root);
  }
}

// One census adapter as a reading of the health watch sees it.
struct Card {
  std::string name;
  // In percent, while the metric is a ratio: 45 here is expected as 0.45. An empty value means
  // that the adapter gives no load, which is not the same as a load of 0.
  std::optional<double> load;
  // Passes into the metric unchanged, 63 as 63; empty when the adapter gives no temperature.
  std::optional<double> celsius;
};

// Lists of these are compared whole, so an extra series, a missing one or another order fails the
// test as much as a wrong value does.
struct Series {
  std::map<std::string, std::string> labels;
  double value;
};

// The samples of one family, by their labels.
std::vector<Series> series(const Exposition& e, const std::string& name) {
  std::vector<Series> out;
  // A family that is absent and one without samples both give an empty list, so an expected {}
  // accepts either.
  if (const Family* f = e.family(name))
    for (const Sample& s : f->samples) out.push_back({s.labels, s.value});
  return out;
}

// The values are compared exactly, without a tolerance: what is read back from the text must be
// the same double as the literal in the table.
bool operator==(const Series& a, const Series& b) { return a.labels == b.labels && a.value == b.value; }
// Lets a failed comparison print labels and values; without it GoogleTest would show the raw bytes
// of the struct.
std::ostream& operator<<(std::ostream& out, const Series& s) {
  for (const auto& [k, v] : s.labels) out << k << "=" << v << " ";
  return out << s.value;
}

// Adapters named "GPU 0", "GPU 1" and so on, without a temperature, which is why the row with 18
// of them expects no temperature series at all.
std::vector<Card> cards(int count, double load) {
  std::vector<Card> out;
  for (int i = 0; i < count; ++i) out.push_back({"GPU " + std::to_string(i), load, std::nullopt});
  return out;
}

// The limits are the same whether a rule is on or off, so a row changes only the switches. A load
// of 5 lies under 30 and 95 degrees lies over 90, the pair that the counting rows use.
watch::HealthSettings rules(bool lowLoad, bool hot) {
  watch::HealthSettings s;
  s.lowLoadOn = lowLoad;
  s.lowLoadPercent = 30;
  s.hotOn = hot;
  s.hotCelsius = 90;
  return s;
}

// Each row plays its readings one after another through a health watch on the program's loop, then
// scrapes the listener once. Only the last reading may show in the result, which is how the rows
// about lost adapters and lost readings work.
TEST(MetricsInTheProgram, TheAdaptersHealthAsTheWatchLastSawIt) {
  struct Case {
    const char* name;
    watch::HealthSettings settings;
    // The position in the inner list is the census index, and so the "adapter" label that is
    // expected.
    std::vector<std::vector<Card>> readings;  // the census with its readings, one reading after another
    std::vector<Series> load;
    std::vector<Series> temperature;
    double lowLoadRule, hotRule;  // 0 off, 1 waiting, 2 counting
  };
  // The index is the place in the census, not among the series: "RX 580" keeps adapter 2 in the
  // load family although "RTX 3070" before it has no load series.
  const auto at = [](int index, const std::string& name, double value) {
    return Series{{{"adapter", std::to_string(index)}, {"name", name}}, value};
  };
  std::vector<Series> sixteen;
  for (int i = 0; i < 16; ++i) sixteen.push_back(at(i, "GPU " + std::to_string(i), 0.5));
  const Case kCases[] = {
      {"only what an adapter gives; one without readings has no series, not a zero",
       rules(false, false),
       {{{"RX 6800", 45, 63}, {"RTX 3070", std::nullopt, 70}, {"RX 580", 10, std::nullopt}, {"Wine Adapter", {}, {}}}},
       {at(0, "RX 6800", 0.45), at(2, "RX 580", 0.10)},
       {at(0, "RX 6800", 63), at(1, "RTX 3070", 70)},
       0, 0},
      {"at most 16 adapters, by their census index", rules(false, false), {cards(18, 50)}, sixteen, {}, 0, 0},
      {"an adapter that went away leaves no series", rules(false, false),
       {{{"A", 90, 70}, {"B", 80, 75}}, {{"A", 91, 71}}}, {at(0, "A", 0.91)}, {at(0, "A", 71)}, 0, 0},
      {"an adapter that lost its readings leaves no series", rules(false, false),
       {{{"A", 90, 70}, {"B", 80, 75}}, {{"A", 91, 71}, {"B", {}, {}}}}, {at(0, "A", 0.91)}, {at(0, "A", 71)}, 0, 0},
      {"rules on, nothing to count: waiting", rules(true, true), {{{"A", 90, 70}}}, {at(0, "A", 0.9)},
       {at(0, "A", 70)}, 1, 1},
      {"idle and hot: both counting", rules(true, true), {{{"A", 5, 95}}}, {at(0, "A", 0.05)}, {at(0, "A", 95)}, 2, 2},
      {"idle, the hot rule off", rules(true, false), {{{"A", 5, 95}}}, {at(0, "A", 0.05)}, {at(0, "A", 95)}, 2, 0},
      {"no readings: the rules wait", rules(true, true), {{{"A", {}, {}}}}, {}, {}, 1, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ProgramRig p;
    app::Options options;
    // Port 0 lets the system pick a free one; port() then tells the real number, and 0 from it
    // means that nothing listens.
    options.metrics = "0";
    p.start(options);
    ASSERT_NE(p.fleet->port(), 0);
    auto source = std::make_shared<platform::fake::FakeGpuReadings>();
    platform::fake::FakeReboot reboot;
    platform::fake::FakePowerOff powerOff;
    // The last argument runs the reading's work at once on the calling thread, so a reading is
    // complete when advance() returns. Reboot and power-off are fakes, so a rule that counts down
    // cannot touch the machine.
    watch::HealthWatch health(p.rig.loop, source, reboot, powerOff, {"Нет действий", "перезагрузка через 2 минуты"},
                              [](std::function<void()> work) { work(); });
    health.setSettings(c.settings);
    std::vector<platform::GpuAdapter> census;
    // Captured by reference, so that the rows filled in below are what the next reading gets.
    health.setAdapterSource([&census] { return census; });
    // The link between the two halves of the test: after each reading the watch's state is handed
    // to the fleet view, which the scrape then reads.
    health.setAfterReading([&p, &health] { p.fleet->updateHealth(health); });
    for (const std::vector<Card>& reading : c.readings) {
      census.clear();
      // Both lists are emptied before each reading, otherwise an adapter of the reading before
      // would still be found.
      source->byLocation.clear();
      for (size_t i = 0; i < reading.size(); ++i) {
        // The location ties a census entry to its reading and only has to be unique: the first
        // adapter gets "0000:01:00.0", and the same string is the key in byLocation.
        const std::string location = "0000:0" + std::to_string(i + 1) + ":00.0";
        census.push_back({reading[i].name, location});
        platform::GpuReading r;
        r.utilizationPercent = reading[i].load;
        r.temperatureCelsius = reading[i].celsius;
        source->byLocation[location] = r;
      }
      // One interval for each list, so the readings are taken in the order of the table.
      p.rig.loop.advance(watch::HealthWatch::kReadingIntervalMs);
    }
    const Exposition e = parseExposition(scrape(p.fleet->port()));
    EXPECT_EQ(e.errors, std::vector<std::string>{});
    EXPECT_EQ(series(e, "korvel_gpu_utilization_ratio"), c.load);
    EXPECT_EQ(series(e, "korvel_gpu_temperature_celsius"), c.temperature);
    EXPECT_EQ(e.value("korvel_gpu_rule_state", {{"rule", "low_load"}}), c.lowLoadRule);
    EXPECT_EQ(e.value("korvel_gpu_rule_state", {{"rule", "overheating"}}), c.hotRule);
    // The callback holds references to the program and the watch, so it is taken off before either
    // of them is destroyed.
    health.setAfterReading(nullptr);
  }
}

}  // namespace
}  // namespace metrics_test
