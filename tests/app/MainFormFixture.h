#pragma once
// The program's three windows built as the program entry builds them, on the platform fakes:
// nothing runs until a test advances the loop, so the windows are in their first state.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Program.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TempDir.h"

namespace korvel_test {

struct Windows : FakePlatform {
  Windows() {
    settingsDir = makeTempDir("korvel-windows").string();
    process.dir = settingsDir;
    reboot.accept = false;
    program.start();
  }
  ~Windows() {
    std::error_code ignored;
    std::filesystem::remove_all(settingsDir, ignored);
  }

  app::TMainForm& m() { return *program.MainForm(); }

  std::string settingsDir;
  app::Services services{makeServices()};
  app::Program program{services};
};

}  // namespace korvel_test
