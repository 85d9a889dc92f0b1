#pragma once
// A library of Windows' own folder (system32; SysWOW64 for this 32-bit program on 64-bit Windows),
// loaded by its full path when first needed: never one of the same name from the program's
// folder or the current one, and nothing mapped at start for a source the user may never read.
#include <windows.h>

namespace platform::windows {

class SystemLibrary {
 public:
  explicit SystemLibrary(const wchar_t* name);
  ~SystemLibrary();
  SystemLibrary(const SystemLibrary&) = delete;
  SystemLibrary& operator=(const SystemLibrary&) = delete;

  bool loaded() const { return module_ != nullptr; }
  // The entry point `name` as the function type F, or null.
  template <typename F>
  F entry(const char* name) const {
    return module_ ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name))) : nullptr;
  }

 private:
  HMODULE module_ = nullptr;
};

}  // namespace platform::windows
