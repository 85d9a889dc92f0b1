#pragma once
// The main window on fake services, for the probe's handlers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "app/Program.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TempDir.h"

namespace probe_test {

inline platform::EchoResult reply(uint32_t ms) { return {platform::EchoStatus::EchoReply, ms, {}}; }
inline platform::EchoResult timeout() { return {platform::EchoStatus::Timeout, 999, {}}; }
inline platform::EchoResult unreachable() { return {platform::EchoStatus::Unreachable, 0, {}}; }
inline platform::EchoResult sendError() { return {platform::EchoStatus::Error, 0, "cannot resolve"}; }

// A settings folder of the test's own, removed afterwards.
struct TempDir {
  std::string path;
  TempDir() : path(korvel_test::makeTempDir("korvel-probe").string()) {}
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

class ProbeTest : public ::testing::Test, protected korvel_test::FakePlatform {
 protected:
  TempDir settingsDir;
  bool settingsDirSet = (process.dir = settingsDir.path, true);
  app::Services services{makeServices()};
  app::Program program{services};
  app::TMainForm& form = started(program);

  // The program as it starts: the three windows, then the first pass of the loop.
  static app::TMainForm& started(app::Program& p) {
    if (!p.start()) throw std::runtime_error("the program did not start");
    return *p.MainForm();
  }

  // The user picks the host list's item `index`.
  void choose(int index) { form.ComboBox1.userSelect(index); }
  int indexOf(const std::string& host) const { return form.ComboBox1.indexOfIgnoreCase(host); }
  const std::vector<std::string>& lines() const { return form.ListBox1.items(); }
};

}  // namespace probe_test
