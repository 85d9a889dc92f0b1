#pragma once
// The HID handle over a device opened for overlapped I/O, as HidDllBackend hands it out; also
// for any other handle that behaves like one (tests give it a pipe that no one reads).
#include <windows.h>

#include <memory>

#include "platform/HidBackend.h"

namespace platform::windows {

// A device that stops taking output reports must not hold the UI thread: a write that has not
// ended after this long is called off and fails.
inline constexpr DWORD kHidWriteTimeoutMs = 1000;

// Takes `device` over (it is closed with the handle).
std::unique_ptr<HidHandle> overlappedHidHandle(HANDLE device);

}  // namespace platform::windows
