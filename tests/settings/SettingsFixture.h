#pragma once
// The program started on the test doubles, with its settings folder in a fresh temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/Program.h"
#include "tests/support/FakePlatform.h"

namespace settings_test {

// Files as bytes, exactly.
std::string readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::string& bytes);

// Makes `path` refuse writes: read-only for a user, immutable for root (whom modes do not stop).
// False when this system offers neither; undone by the fixture.
bool makeUnwritable(const std::filesystem::path& path);
void makeWritable(const std::filesystem::path& path);

class SettingsTest : public ::testing::Test, protected korvel_test::FakePlatform {
 protected:
  SettingsTest();
  ~SettingsTest() override;

  std::filesystem::path iniPath() const { return std::filesystem::path(process.dir) / "KV.ini"; }
  // A new run of the program: the previous one ends first, then start-up reads the file.
  app::TMainForm& start();
  // The bytes of the settings file that this Windows-1251 text gives (the test's strings are UTF-8).
  static std::string cp1251(const std::string& utf8);

  std::filesystem::path root;  // the temporary folder
  app::Services services{makeServices()};
  std::unique_ptr<app::Program> program;
};

}  // namespace settings_test
