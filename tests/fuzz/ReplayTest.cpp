// Every input kept from the fuzzers, run again through the same entry points: what once broke
// the program stays fixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "targets/FuzzTargets.h"

namespace {

using Entry = void (*)(const uint8_t*, size_t);

void replayAll(const char* folder, Entry entry) {
  const std::filesystem::path dir = std::filesystem::path(KORVEL_TEST_DATA) / "regressions" / folder;
  int replayed = 0;
  for (const auto& file : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(file.path(), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    SCOPED_TRACE(file.path().filename().string());
    entry(bytes.data(), bytes.size());
    ++replayed;
  }
  EXPECT_GT(replayed, 0) << dir;
}

TEST(FuzzRegressions, ShowRead) { replayAll("show_read", fuzz::showRead); }
TEST(FuzzRegressions, HidDescriptor) { replayAll("hid_descriptor", fuzz::hidDescriptor); }
TEST(FuzzRegressions, SettingsFile) { replayAll("settings_file", fuzz::settingsFile); }

}  // namespace
