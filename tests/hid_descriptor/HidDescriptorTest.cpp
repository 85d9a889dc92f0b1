// Report lengths parsed from real report descriptors must equal what Windows reports for them, since
// the device link writes and reads exactly those lengths.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ReportDescriptors.h"
#include "platform/HidDescriptor.h"

namespace {

using namespace hidtest::descriptors;
using Bytes = std::vector<uint8_t>;

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Case {
  std::string name;
  Bytes descriptor;
  uint16_t in, out, feature;
  bool usesReportIds;
  bool wellFormed;
};

class Descriptors : public testing::TestWithParam<Case> {};

TEST_P(Descriptors, GiveTheLengthsWindowsReports) {
  const Case& c = GetParam();
  // An exact-size heap copy, so a read past the end shows under the address sanitizer.
  auto copy = std::make_unique<uint8_t[]>(c.descriptor.size());
  std::copy(c.descriptor.begin(), c.descriptor.end(), copy.get());
  const auto layout = platform::parseReportDescriptor(copy.get(), c.descriptor.size());
  EXPECT_EQ(layout.caps.inputReportByteLength, c.in);
  EXPECT_EQ(layout.caps.outputReportByteLength, c.out);
  EXPECT_EQ(layout.caps.featureReportByteLength, c.feature);
  EXPECT_EQ(layout.usesReportIds, c.usesReportIds);
  EXPECT_EQ(layout.wellFormed, c.wellFormed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Descriptors,
    testing::Values(
        Case{"BootKeyboard", BootKeyboard, 9, 2, 0, false, true}, Case{"BootMouse", BootMouse, 4, 0, 0, false, true},
        Case{"Watchdog", Watchdog, 65, 65, 0, false, true},
        Case{"NumberedReports", NumberedReports, 33, 17, 5, true, true}, Case{"Empty", {}, 0, 0, 0, false, true},
        // Seven bits still take a whole byte.
        Case{"BitsRoundUp", {0x75, 0x01, 0x95, 0x07, 0x81, 0x02}, 2, 0, 0, false, true},
        // Main items of one ID add up even with another ID's items in between: 4 + 4 bytes for ID 1.
        Case{"InterleavedIds",
             {0x75, 0x08, 0x85, 0x01, 0x95, 0x04, 0x81, 0x02, 0x85, 0x02,
              0x95, 0x02, 0x81, 0x02, 0x85, 0x01, 0x95, 0x04, 0x81, 0x02},
             9,
             0,
             0,
             true,
             true},
        // Push saves the count of 4; the 16 inside is undone by Pop: 16 + 4 bytes.
        Case{
            "PushPop", {0x75, 0x08, 0x95, 0x04, 0xA4, 0x95, 0x10, 0x81, 0x02, 0xB4, 0x81, 0x02}, 21, 0, 0, false, true},
        // A long item carries no layout and is skipped whole, data bytes that look like items included.
        Case{"LongItem", Bytes{0xFE, 0x02, 0x10, 0x95, 0x40} + Bytes{0x75, 0x08, 0x95, 0x02, 0x81, 0x02}, 3, 0, 0,
             false, true},
        Case{"TruncatedLongItem", {0x75, 0x08, 0x95, 0x02, 0x81, 0x02, 0xFE, 0x05, 0x10, 0xAA}, 3, 0, 0, false, false},
        Case{"TruncatedLongItemHeader", {0xFE}, 0, 0, 0, false, false},
        // Cut in the middle of the output Report Count: the input report counted before the cut stays.
        Case{"TruncatedWatchdog", Bytes(Watchdog.begin(), Watchdog.begin() + 21), 65, 0, 0, false, false},
        Case{"TruncatedFourByteItem", {0x75, 0x08, 0x97, 0x01, 0x00}, 0, 0, 0, false, false},
        Case{"PopWithoutPush", {0x75, 0x08, 0x95, 0x02, 0x81, 0x02, 0xB4, 0x91, 0x02}, 3, 0, 0, false, false},
        Case{"ReportIdZero", {0x75, 0x08, 0x95, 0x02, 0x81, 0x02, 0x85, 0x00, 0x91, 0x02}, 3, 0, 0, false, false},
        // Sizes and counts of 2^32 - 1 saturate instead of wrapping into a small length.
        Case{"HugeReport",
             {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02},
             65535,
             0,
             0,
             false,
             true}),
    [](const testing::TestParamInfo<Case>& param) { return param.param.name; });

TEST(HidDescriptor, InputPayloadOfEachReportId) {
  const auto numbered = platform::parseReportDescriptor(NumberedReports.data(), NumberedReports.size());
  EXPECT_EQ(numbered.inputPayloadBytes[1], 8);
  EXPECT_EQ(numbered.inputPayloadBytes[2], 32);
  EXPECT_EQ(numbered.inputPayloadBytes[3], 0);  // output only
  const auto watchdog = platform::parseReportDescriptor(Watchdog.data(), Watchdog.size());
  EXPECT_EQ(watchdog.inputPayloadBytes[0], 64);
}

// Every cut of a real descriptor and random junk parse without reading past the end.
TEST(HidDescriptor, SurvivesEveryTruncationAndJunk) {
  for (const Bytes* d : {&BootKeyboard, &BootMouse, &NumberedReports}) {
    for (size_t n = 0; n <= d->size(); ++n) {
      auto copy = std::make_unique<uint8_t[]>(n + 1);
      std::copy(d->begin(), d->begin() + long(n), copy.get());
      const auto layout = platform::parseReportDescriptor(copy.get(), n);
      EXPECT_LE(layout.caps.inputReportByteLength, 33);
    }
  }
  std::mt19937 rng(4);
  for (int round = 0; round < 2000; ++round) {
    const size_t n = rng() % 64;
    auto copy = std::make_unique<uint8_t[]>(n + 1);
    for (size_t i = 0; i < n; ++i) copy[i] = uint8_t(rng());
    platform::parseReportDescriptor(copy.get(), n);
  }
}

}  // namespace
