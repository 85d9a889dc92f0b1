#pragma once
// The running executable as Windows names it, and its folder, which holds the settings file.
#include "platform/SystemServices.h"

namespace platform::windows {

class ModuleProcessInfo : public ProcessInfo {
 public:
  // The full path of the executable (GetModuleFileNameW), however long; "" when unknown.
  std::string executablePath() const override;
  // The executable's folder: KV.ini lives next to the program.
  std::string settingsDir() const override;
};

}  // namespace platform::windows
