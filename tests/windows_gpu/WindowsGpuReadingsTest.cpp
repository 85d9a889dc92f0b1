// The Windows readings' choice of source per adapter, over sources that answer as the test says:
// the census's adapters matched by PCI location to the kernel's (and through their LUIDs to the
// counter's instances) and to AMD's; a source that fails or is missing is no reading, never zero.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "platform/windows/WindowsGpuReadings.h"

namespace {

namespace pw = platform::windows;
using platform::GpuAdapter;
using platform::GpuReading;
using pw::AdapterLuid;
using pw::PciLocation;

// The counter: each collection gives the next answer the test queued; with none left, nothing (as
// the real one before its second collection).
struct FakeCounter : pw::EngineCounter {
  // Two kinds of nothing can be queued: nullopt is a collection that failed, an empty vector one
  // that worked and found no instances.
  std::deque<std::optional<std::vector<pw::EngineSample>>> answers;
  int collections = 0;
  std::optional<std::vector<pw::EngineSample>> collect() override {
    ++collections;
    // front() on an empty deque is undefined, so this check comes first. Each answer serves one
    // collection; a test that reads three times with a working counter has to queue three.
    if (answers.empty()) return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

struct FakeKernel : pw::KernelAdapters {
  std::optional<std::vector<pw::KernelAdapter>> adapters;  // nothing: a Windows without the listing
  int listings = 0;
  // Unlike the counter's queue, the same listing is given on every call, so repeated reads see
  // unchanged temperatures.
  std::optional<std::vector<pw::KernelAdapter>> list() override {
    ++listings;
    return adapters;
  }
};

// AMD's library: absent unless the test gives it adapters; a logical adapter without a value
// answers with an error, as the real one does for an output it cannot measure.
struct FakeAdl : pw::AdlLibrary {
  // nullopt stands for a library that is absent, an empty vector for one that is there but lists
  // no adapters.
  std::optional<std::vector<pw::AdlAdapter>> list;
  // Both maps are keyed by the logical adapter's index as given in its AdlAdapter, not by its
  // position in the list.
  std::map<int, int> activity;
  std::map<int, int> temperature;
  int listings = 0;
  int questions = 0;
  std::optional<std::vector<pw::AdlAdapter>> adapters() override {
    ++listings;
    return list;
  }
  std::optional<int> activityPercent(int index) override { return answer(activity, index); }
  std::optional<int> temperatureMillidegrees(int index) override { return answer(temperature, index); }
  std::optional<int> answer(const std::map<int, int>& values, int index) {
    ++questions;
    const auto it = values.find(index);
    // The explicit optional is needed: std::nullopt and a plain int have no common type for the
    // conditional.
    return it == values.end() ? std::nullopt : std::optional<int>(it->second);
  }
};

// These constants must agree with the texts below: kLuidA's 0x1000 is the low part of kA, and bus
// 1 of kAtA is the "01" in kCardA's "0000:01:00.0". If one is changed alone, the chain from card
// to counter instance breaks and the cases lose their load.
constexpr AdapterLuid kLuidA{0, 0x1000};
constexpr AdapterLuid kLuidB{0, 0x2000};
constexpr PciLocation kAtA{1, 0, 0};
constexpr PciLocation kAtB{2, 0, 0};
const GpuAdapter kCardA{"Radeon RX 580", "0000:01:00.0"};
const GpuAdapter kCardB{"GeForce GTX 1070", "0000:02:00.0"};

pw::EngineSample sample(const char* luid, const char* type, double percent) {
  return {std::string("pid_4242_luid_") + luid + "_phys_0_eng_0_engtype_" + type, percent};
}
constexpr const char* kA = "0x00000000_0x00001000";
constexpr const char* kB = "0x00000000_0x00002000";

// A default Expected, written {} in the cases, means no load, no temperature and an empty source
// text.
struct Expected {
  std::optional<double> load;
  std::optional<double> celsius;
  std::string source;
};

// Cases name just the sources they need; a field left out is a source that gives nothing.
// Designated initializers must follow the order of declaration, so reordering these fields breaks
// the cases that use them.
struct Sources {
  std::optional<std::vector<pw::KernelAdapter>> kernel{};
  std::optional<std::vector<pw::EngineSample>> counter{};
  std::optional<std::vector<pw::AdlAdapter>> adl{};
  std::map<int, int> adlActivity{};
  std::map<int, int> adlTemperature{};
};

// A reader over fakes the test still reaches.
struct Bed {
  // The reader takes ownership through the unique_ptrs, and these raw pointers only let a test
  // reach the fakes while the reader lives. They must be declared before `readings`, since members
  // are initialized in order of declaration and its initializer uses them.
  FakeCounter* counter = new FakeCounter;
  FakeKernel* kernel = new FakeKernel;
  FakeAdl* adl = new FakeAdl;
  pw::WindowsGpuReadings readings{std::unique_ptr<pw::EngineCounter>(counter),
                                  std::unique_ptr<pw::KernelAdapters>(kernel), std::unique_ptr<pw::AdlLibrary>(adl)};

  explicit Bed(const Sources& s = {}) {
    kernel->adapters = s.kernel;
    // At most one answer is queued, enough for one read; tests that read more often fill the queue
    // themselves.
    if (s.counter) counter->answers.push_back(s.counter);
    adl->list = s.adl;
    adl->activity = s.adlActivity;
    adl->temperature = s.adlTemperature;
  }
};

// A failed ASSERT leaves just this function, before an empty optional is dereferenced, and the
// calling test goes on. The trace adds `what` to a failure, telling apart several calls in one
// test.
void expectReading(const GpuReading& reading, const Expected& expected, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(reading.utilizationPercent.has_value(), expected.load.has_value());
  if (expected.load) {
    EXPECT_DOUBLE_EQ(*reading.utilizationPercent, *expected.load);
  }
  ASSERT_EQ(reading.temperatureCelsius.has_value(), expected.celsius.has_value());
  if (expected.celsius) {
    EXPECT_DOUBLE_EQ(*reading.temperatureCelsius, *expected.celsius);
  }
  EXPECT_EQ(reading.source, expected.source);
}

// expected[i] belongs to census[i], whatever order the sources list their adapters in.
struct SourceCase {
  const char* name;
  Sources sources;
  std::vector<GpuAdapter> census;
  std::vector<Expected> expected;
};

void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

class OneReading : public ::testing::TestWithParam<SourceCase> {};

TEST_P(OneReading, TakesEachValueFromTheFirstSourceThatHasIt) {
  const SourceCase& c = GetParam();
  Bed bed(c.sources);
  const std::vector<GpuReading> readings = bed.readings.read(c.census);
  // Stops the test on a wrong count, because the loop uses one index for all three vectors.
  ASSERT_EQ(readings.size(), c.expected.size());
  for (size_t i = 0; i < readings.size(); ++i) expectReading(readings[i], c.expected[i], c.census[i].name);
}

// The kernel gives tenths of a degree, so 655 becomes 65.5, and AMD's library thousandths, so
// 71000 becomes 71.0. A kernel value of 0 is no reading, nor is 0xFFFFFFFF, which would be
// 429496729.5 degrees. The first case lists the kernel's adapters as B, A against a census of A,
// B, so matching by position would fail. In the case with three logical adapters, 0 sits at B's
// address and 1 has no values, so 2 supplies 70 and 65. The source text keeps a fixed order:
// "D3DKMT + ADL" even where ADL gave the load.
INSTANTIATE_TEST_SUITE_P(
    Sources, OneReading,
    ::testing::Values(
        SourceCase{"CounterLoadAndKernelTemperatureMatchedByBusAddress",
                   {.kernel = std::vector<pw::KernelAdapter>{{kLuidB, kAtB, 655}, {kLuidA, kAtA, 480}},
                    .counter = std::vector{sample(kA, "3D", 40.0), sample(kB, "Compute_0", 95.0)}},
                   {kCardA, kCardB},
                   {{40.0, 48.0, "PDH + D3DKMT"}, {95.0, 65.5, "PDH + D3DKMT"}}},
        SourceCase{"ATemperatureOfZeroIsNotReported",
                   {.kernel = std::vector<pw::KernelAdapter>{{kLuidA, kAtA, 0}},
                    .counter = std::vector{sample(kA, "3D", 40.0)}},
                   {kCardA},
                   {{40.0, std::nullopt, "PDH"}}},
        SourceCase{"AmdsLibraryGivesTheTemperatureTheKernelLacks",
                   {.kernel = std::vector<pw::KernelAdapter>{{kLuidA, kAtA, 0}},
                    .counter = std::vector{sample(kA, "3D", 40.0)},
                    .adl = std::vector<pw::AdlAdapter>{{3, kAtA}},
                    .adlTemperature = {{3, 71000}}},
                   {kCardA},
                   {{40.0, 71.0, "PDH + ADL"}}},
        SourceCase{"WithoutTheCounterAmdsLibraryGivesTheLoad",
                   {.kernel = std::vector<pw::KernelAdapter>{{kLuidA, kAtA, 500}},
                    .adl = std::vector<pw::AdlAdapter>{{3, kAtA}},
                    .adlActivity = {{3, 88}}},
                   {kCardA},
                   {{88.0, 50.0, "D3DKMT + ADL"}}},
        SourceCase{"AnOldWindowsWithoutAmdsLibraryGivesNoReadings", {}, {kCardA, kCardB}, {{}, {}}},
        SourceCase{"TheFirstOfAmdsLogicalAdaptersThatAnswersSpeaks",
                   {.adl = std::vector<pw::AdlAdapter>{{0, kAtB}, {1, kAtA}, {2, kAtA}},
                    .adlActivity = {{0, 10}, {2, 70}},
                    .adlTemperature = {{0, 40000}, {2, 65000}}},
                   {kCardA},
                   {{70.0, 65.0, "ADL"}}},
        SourceCase{"AmdsValuesOutOfRangeAreNoReading",
                   {.adl = std::vector<pw::AdlAdapter>{{1, kAtA}, {2, kAtB}},
                    .adlActivity = {{1, 101}, {2, -1}},
                    .adlTemperature = {{1, 0}, {2, -5000}}},
                   {kCardA, kCardB},
                   {{}, {}}},
        SourceCase{"AKernelAdapterWithoutALocationIsNeverMatched",
                   {.kernel = std::vector<pw::KernelAdapter>{{kLuidA, std::nullopt, 480}},
                    .counter = std::vector{sample(kA, "3D", 40.0)}},
                   {kCardA},
                   {{}}},
        SourceCase{"AGarbageTemperatureIsNoReading",
                   {.kernel = std::vector<pw::KernelAdapter>{{kLuidA, kAtA, 0xFFFFFFFFu}},
                    .counter = std::vector{sample(kA, "3D", 40.0)}},
                   {kCardA},
                   {{40.0, std::nullopt, "PDH"}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(WindowsGpuReadings, ACensusWithoutPciLocationsAsksNoSource) {
  Bed bed({.kernel = std::vector<pw::KernelAdapter>{{kLuidA, kAtA, 480}}, .adl = std::vector<pw::AdlAdapter>{}});
  const std::vector<GpuReading> readings = bed.readings.read({{"Wine Adapter", ""}, {"Virtual", "ROOT\\1"}});
  ASSERT_EQ(readings.size(), 2u);
  EXPECT_FALSE(readings[0].any() || readings[1].any());
  // The counts only grow from zero, so a sum of 0 proves each of them is 0.
  EXPECT_EQ(bed.kernel->listings + bed.counter->collections + bed.adl->listings, 0);
}

TEST(WindowsGpuReadings, ACounterThatFailsIsNoReadingNeverZero) {
  Bed bed({.kernel = std::vector<pw::KernelAdapter>{{kLuidA, kAtA, 0}}});
  // The card is named in the first answer, so the failure in the middle must give neither the old
  // 40 nor the 0 of a card gone idle.
  bed.counter->answers = {std::vector{sample(kA, "3D", 40.0)}, std::nullopt, std::vector{sample(kA, "3D", 10.0)}};
  expectReading(bed.readings.read({kCardA})[0], {40.0, std::nullopt, "PDH"}, "first");
  expectReading(bed.readings.read({kCardA})[0], {}, "the counter fails");
  expectReading(bed.readings.read({kCardA})[0], {10.0, std::nullopt, "PDH"}, "back");
}

// The miner's process ends and nothing else uses the card: its instances go, the counter still
// answers. A card the counter has never named may be one it does not measure.
TEST(WindowsGpuReadings, AnAdapterTheCounterNamedAndNamesNoMoreIdles) {
  Bed bed({.kernel = std::vector<pw::KernelAdapter>{{kLuidA, kAtA, 0}, {kLuidB, kAtB, 0}}});
  // The second answer is an empty vector, a collection that worked; nullopt here would be a
  // failure and leave A without a reading. Both reads must go through the same reader, which has
  // to remember that A was named before.
  bed.counter->answers = {std::vector{sample(kA, "Compute_0", 97.0)}, std::vector<pw::EngineSample>{}};
  std::vector<GpuReading> first = bed.readings.read({kCardA, kCardB});
  expectReading(first[0], {97.0, std::nullopt, "PDH"}, "A mining");
  expectReading(first[1], {}, "B never named");
  std::vector<GpuReading> second = bed.readings.read({kCardA, kCardB});
  expectReading(second[0], {0.0, std::nullopt, "PDH"}, "A idle");
  expectReading(second[1], {}, "B never named");
}

// Where the counter and the kernel give everything, AMD's library is never loaded; where they
// leave a gap it is started once for the run, whatever it answered.
TEST(WindowsGpuReadings, AmdsLibraryIsAskedOnlyForGapsAndListedOnce) {
  Bed full({.kernel = std::vector<pw::KernelAdapter>{{kLuidA, kAtA, 480}}});
  // One answer for each of the three reads; with fewer, a later read would lack a load and turn to
  // AMD's library.
  for (int i = 0; i < 3; ++i) full.counter->answers.push_back(std::vector{sample(kA, "3D", 40.0)});
  for (int i = 0; i < 3; ++i) full.readings.read({kCardA});
  EXPECT_EQ(full.adl->listings, 0);

  // Neither load nor temperature is available here and the library is absent, yet three reads ask
  // for its adapters once: a failed start is not repeated.
  Bed gap({.kernel = std::vector<pw::KernelAdapter>{{kLuidA, kAtA, 0}}});
  for (int i = 0; i < 3; ++i) gap.readings.read({kCardA});
  EXPECT_EQ(gap.adl->listings, 1);
}

TEST(PciLocation, ReadsTheCensusFormAndWritesItBack) {
  const std::optional<PciLocation> at = pw::parsePciLocation("0000:0a:1f.7");
  ASSERT_TRUE(at);
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(*at, (PciLocation{0x0a, 0x1f, 7}));
  EXPECT_EQ(pw::pciLocationText(*at), "0000:0a:1f.7");
  // The fields are hexadecimal with fixed widths. Device 20 and function 8 are one past the
  // highest PCI allows, 1f and 7, which the good address above uses.
  for (const char* bad : {"", "0000:01:00", "0000:01:20.0", "0000:01:00.8", "0000:100:00.0", "0000:01:00.0x",
                          "PCI\\VEN_1002&DEV_67DF"})
    EXPECT_FALSE(pw::parsePciLocation(bad)) << bad;
}

}  // namespace
