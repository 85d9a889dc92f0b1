#include "SettingsFixture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/Text.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempDir.h"

namespace settings_test {
namespace fs = std::filesystem;

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

SettingsTest::SettingsTest() {
  root = korvel_test::makeTempDir("korvel-settings");
  process.dir = (root / "korvel").string();
  fs::create_directories(process.dir);
  process.exe = "/opt/korvel/korvel";
}

SettingsTest::~SettingsTest() {
  program.reset();
  std::error_code ec;
  makeWritable(root);
  for (fs::recursive_directory_iterator it(root, ec), end; it != end; it.increment(ec)) makeWritable(it->path());
  fs::remove_all(root, ec);
}

app::TMainForm& SettingsTest::start() {
  program.reset();
  program = std::make_unique<app::Program>(services);
  EXPECT_TRUE(program->start());
  return *program->MainForm();
}

std::string SettingsTest::cp1251(const std::string& utf8) { return platform::utf8ToCp1251(utf8); }

}  // namespace settings_test
