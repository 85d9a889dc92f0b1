// The adapter census over a fake device-class layer: the tree, the count and every failure branch.
#include <gtest/gtest.h>

#include "WatchRig.h"
#include "watch/Census.h"

namespace {

using watch_test::kDisplayId;
using watch_test::WatchRig;
using Children = std::vector<std::string>;

TEST(Census, TwoAdaptersUnderOneExpandedNode) {
  WatchRig rig;
  rig.setAdapters(2);
  app::TMainForm& m = rig.start();
  ASSERT_EQ(m.DeviceTreeView.nodes().size(), 1u);
  EXPECT_EQ(m.DeviceTreeView.nodes()[0].text, "Видеоадаптеры");
  EXPECT_EQ(m.DeviceTreeView.nodes()[0].children, (Children{"Adapter 1", "Adapter 2"}));
  EXPECT_TRUE(m.DeviceTreeView.expanded());
  EXPECT_EQ(m.CurrentCardCount, 2);
  EXPECT_EQ(m.StaticText1.caption(), "Найдено 2");
}

// The display class is found by what it is, not by what the system's language calls it.
TEST(Census, FindsTheDisplayClassByIdentityInAnyLanguage) {
  WatchRig rig;
  rig.deviceClasses.classList = {{"Видеоадаптеры", "pci-class-04", false}, {"Display adapters", kDisplayId, true}};
  rig.deviceClasses.devices["pci-class-04"] = {{"Sound card", ""}};
  rig.setAdapters(1);
  app::TMainForm& m = rig.start();
  ASSERT_EQ(m.DeviceTreeView.nodes().size(), 1u);
  EXPECT_EQ(m.DeviceTreeView.nodes()[0].text, "Видеоадаптеры");
  EXPECT_EQ(m.DeviceTreeView.nodes()[0].children, Children{"Adapter 1"});
  EXPECT_EQ(m.CurrentCardCount, 1);
}

TEST(Census, AdapterWithoutAnyNameIsListedWithEmptyText) {
  WatchRig rig;
  rig.deviceClasses.devices[kDisplayId] = {{"", "Standard VGA adapter"}, {"", ""}, {"Named", "ignored"}};
  app::TMainForm& m = rig.start();
  ASSERT_EQ(m.DeviceTreeView.nodes().size(), 1u);
  EXPECT_EQ(m.DeviceTreeView.nodes()[0].children, (Children{"Standard VGA adapter", "", "Named"}));
  EXPECT_EQ(m.CurrentCardCount, 3);
}

struct CensusCase {
  const char* name;
  bool classListed;
  bool setOpens;
  int adapters;
  size_t nodes;
  int count;
};
void PrintTo(const CensusCase& c, std::ostream* os) { *os << c.name; }

class CensusFailures : public testing::TestWithParam<CensusCase> {};

TEST_P(CensusFailures, EndInATreeAndACount) {
  const CensusCase& c = GetParam();
  WatchRig rig;
  if (!c.classListed) rig.deviceClasses.classList.pop_back();
  if (c.setOpens) rig.setAdapters(c.adapters);
  app::TMainForm& m = rig.start();
  EXPECT_EQ(m.DeviceTreeView.nodes().size(), c.nodes);
  EXPECT_EQ(m.CurrentCardCount, c.count);
  EXPECT_EQ(m.StaticText1.caption(), "Найдено " + std::to_string(c.count));
}

INSTANTIATE_TEST_SUITE_P(
    Census, CensusFailures,
    testing::Values(CensusCase{"SetCannotBeOpenedKeepsChildlessNode", true, false, 0, 1, 0},
                    CensusCase{"NoPresentAdapterRemovesNode", true, true, 0, 0, -1},
                    CensusCase{"NoDisplayClass", false, false, 0, 0, -1}),
    [](const testing::TestParamInfo<CensusCase>& p) { return std::string(p.param.name); });

// Emptying the tree is the caller's task: a census on a full tree appends and counts every node.
TEST(Census, SecondCensusOnTreeNotEmptiedAppends) {
  WatchRig rig;
  rig.setAdapters(2);
  app::TMainForm& m = rig.start();
  m.RunCensus();
  ASSERT_EQ(m.DeviceTreeView.nodes().size(), 2u);
  EXPECT_EQ(m.DeviceTreeView.nodes()[1].children, (Children{"Adapter 1", "Adapter 2"}));
  EXPECT_EQ(m.CurrentCardCount, 5);
}

struct NameCase {
  std::string friendlyName, description, expected;
};

std::string fffd(size_t count) {
  std::string s;
  for (size_t i = 0; i < count; ++i) s += "\uFFFD";
  return s;
}

TEST(DeviceDisplayName, FriendlyNameElseDescriptionCutLikeTheDisplayField) {
  std::string longName;
  for (int i = 0; i < 300; ++i) longName += "Ж";
  std::string cut;
  for (size_t i = 0; i < watch::kDisplayNameLimit; ++i) cut += "Ж";
  const NameCase cases[] = {
      {"Radeon RX 580", "PCI VGA", "Radeon RX 580"},
      {"", "PCI VGA", "PCI VGA"},
      {"", "", ""},
      {std::string("Radeon\0junk", 11), "PCI VGA", "Radeon"},
      {std::string("\0junk", 5), "PCI VGA", "PCI VGA"},
      {longName, "", cut},
      // Bytes that are no UTF-8 (a Latin-1 name, a lone continuation byte, an overlong slash, a
      // surrogate) reach the window as U+FFFD, each one a character of the cut.
      {"Radeon \xE9\x80", "", "Radeon \uFFFD\uFFFD"},
      {"\xC0\xAF\xED\xA0\x80", "", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {std::string(300, '\x80'), "", fffd(watch::kDisplayNameLimit)},
  };
  for (const NameCase& c : cases)
    EXPECT_EQ(watch::GetDeviceDisplayName({c.friendlyName, c.description}), c.expected) << c.friendlyName;
}

}  // namespace
