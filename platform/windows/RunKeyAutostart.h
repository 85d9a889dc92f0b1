#pragma once
// Start with Windows: a string value under the current user's Run key.
#include "platform/SystemServices.h"

namespace platform::windows {

class RunKeyAutostart : public Autostart {
 public:
  static constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  // `key` replaces the Run key (tests).
  explicit RunKeyAutostart(const wchar_t* key = kRunKey) : key_(key) {}
  // The value is named `name`; its data is `command` in double quotes, so that a path with blanks
  // ("C:\Program Files\...") can never be read as a shorter program's path. The key is opened,
  // never created; every failure is silent.
  void setAutostart(const std::string& name, bool add, const std::string& command) override;

 private:
  const wchar_t* key_;
};

}  // namespace platform::windows
