// Each adapter's load from the "GPU Engine" counter's instances, as Task Manager figures it.
#include <gtest/gtest.h>

#include "platform/windows/GpuEngineLoad.h"

namespace {

using platform::windows::AdapterLuid;
using platform::windows::EngineSample;
using platform::windows::engineLoads;
using Loads = std::map<AdapterLuid, std::optional<double>>;

constexpr AdapterLuid kA{0x0, 0xD1F2};
constexpr AdapterLuid kB{0x1, 0xD1F2};  // differs from kA in the high part only

// The pid part brings its own trailing underscore, so an empty one gives a name that starts at
// "luid_". With "pid_100_", kLuidA, 0, 0 and "3D" the result is
// "pid_100_luid_0x00000000_0x0000D1F2_phys_0_eng_0_engtype_3D".
std::string instance(const char* pid, const char* luid, int phys, int eng, const char* type) {
  return std::string(pid) + "luid_" + luid + "_phys_" + std::to_string(phys) + "_eng_" + std::to_string(eng) +
         "_engtype_" + type;
}
// The same LUIDs as kA and kB in the counter's spelling, high part first; a change to one form
// needs the same change in the other.
constexpr const char* kLuidA = "0x00000000_0x0000D1F2";
constexpr const char* kLuidB = "0x00000001_0x0000D1F2";

struct LoadCase {
  const char* name;
  std::vector<EngineSample> samples;
  // An adapter mapped to nullopt must be in the result without a value, which is not the same as
  // being absent from it.
  Loads expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in LoadCase's own
// namespace.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class EngineLoads : public ::testing::TestWithParam<LoadCase> {};

TEST_P(EngineLoads, AreTheBusiestEngineTypeOfEachAdapter) {
  const Loads loads = engineLoads(GetParam().samples);
  // Equal sizes, together with finding each expected key below, prove that the result holds no
  // further adapter.
  ASSERT_EQ(loads.size(), GetParam().expected.size());
  for (const auto& [luid, expected] : GetParam().expected) {
    const auto it = loads.find(luid);
    ASSERT_NE(it, loads.end()) << std::hex << luid.high << "_" << luid.low;
    ASSERT_EQ(it->second.has_value(), expected.has_value());
    if (expected) {
      EXPECT_DOUBLE_EQ(*it->second, *expected);
    }
  }
}

// Percentages are summed per engine type and the largest sum is the adapter's load: 20, 90 and 5
// of three types give 90, while two VideoDecode engines at 30 give 60. A sum of 60 + 55 is cut to
// 100, and 60 on each of two phys numbers stays 60. In the last case none of the 50.0 values may
// count and -5.0 is no load, yet kA is still listed. The case names become test names, so they
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Counter, EngineLoads,
    ::testing::Values(
        LoadCase{"ProcessesOnOneEngineAddUp",
                 {{instance("pid_100_", kLuidA, 0, 0, "3D"), 30.0}, {instance("pid_200_", kLuidA, 0, 0, "3D"), 25.0}},
                 {{kA, 55.0}}},
        LoadCase{"TheBusiestTypeIsTheLoadNotTheAverage",
                 {{instance("pid_100_", kLuidA, 0, 0, "3D"), 20.0},
                  {instance("pid_100_", kLuidA, 0, 1, "Compute_0"), 90.0},
                  {instance("pid_300_", kLuidA, 0, 2, "Copy"), 5.0}},
                 {{kA, 90.0}}},
        LoadCase{"TypesWithANumberAreTypesOfTheirOwn",
                 {{instance("pid_1_", kLuidA, 0, 1, "Compute_0"), 40.0},
                  {instance("pid_1_", kLuidA, 0, 2, "Compute_1"), 50.0}},
                 {{kA, 50.0}}},
        LoadCase{"EnginesOfOneTypeCountAsOne",
                 {{instance("pid_1_", kLuidA, 0, 3, "VideoDecode"), 30.0},
                  {instance("pid_1_", kLuidA, 0, 4, "VideoDecode"), 30.0}},
                 {{kA, 60.0}}},
        LoadCase{"AdaptersApartByBothPartsOfTheirLuid",
                 {{instance("pid_1_", kLuidA, 0, 0, "3D"), 40.0}, {instance("pid_1_", kLuidB, 0, 0, "3D"), 70.0}},
                 {{kA, 40.0}, {kB, 70.0}}},
        LoadCase{"CappedAtAHundred",
                 {{instance("pid_1_", kLuidA, 0, 0, "3D"), 60.0}, {instance("pid_2_", kLuidA, 0, 0, "3D"), 55.0}},
                 {{kA, 100.0}}},
        LoadCase{"LinkedPartsAreNotAdded",
                 {{instance("pid_1_", kLuidA, 0, 0, "3D"), 60.0}, {instance("pid_1_", kLuidA, 1, 0, "3D"), 60.0}},
                 {{kA, 60.0}}},
        LoadCase{"AnAdapterWhoseInstancesHaveNoValueYetHasNone",
                 {{instance("pid_1_", kLuidA, 0, 0, "3D"), std::nullopt},
                  {instance("pid_1_", kLuidB, 0, 0, "3D"), std::nullopt},
                  {instance("pid_2_", kLuidB, 0, 0, "3D"), 10.0}},
                 {{kA, std::nullopt}, {kB, 10.0}}},
        LoadCase{"TheAdaptersOwnInstanceHasNoProcess", {{instance("", kLuidA, 0, 0, "3D"), 12.0}}, {{kA, 12.0}}},
        LoadCase{"NamesNotOfTheCounterAndBadValuesAreLeftOut",
                 {{"_Total", 50.0},
                  {"pid_x_luid_0x00000000_0x0000D1F2_phys_0_eng_0_engtype_3D", 50.0},
                  {"pid_1_luid_0xZZ_0x0000D1F2_phys_0_eng_0_engtype_3D", 50.0},
                  {"pid_1_luid_0x00000000_0x0000D1F2_phys_0_engtype_3D", 50.0},
                  {instance("pid_1_", kLuidA, 0, 0, "3D"), -5.0}},
                 {{kA, std::nullopt}}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
