#pragma once
// One instance per logon session: the named mutex "Korvel" without a namespace prefix, so it lives
// in the session's own namespace. Creating it and learning that it existed are one step.
#include "platform/SingleInstance.h"

namespace platform::windows {

class MutexInstance : public SingleInstance {
 public:
  explicit MutexInstance(const wchar_t* name = L"Korvel") : name_(name) {}
  // The handle stays open for the process's life: closing it would let a second instance in.
  bool isAlreadyRunning() override;

 private:
  const wchar_t* name_;
};

}  // namespace platform::windows
