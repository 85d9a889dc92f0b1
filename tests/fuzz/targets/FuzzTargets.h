#pragma once
// The entry points that the fuzzers drive and that the regression test replays: each takes any
// bytes, runs them through the program's own code, and aborts when the program breaks a rule that
// no input may break.
#include <cstddef>
#include <cstdint>

namespace fuzz {

// One input report of the linked watchdog reaching ShowRead: byte 0 is the report ID, the rest
// the report's bytes, of any length.
void showRead(const uint8_t* data, size_t size);
// The bytes as a HID report descriptor.
void hidDescriptor(const uint8_t* data, size_t size);
// The bytes as the settings file: read by the start-up steps, then a setting written and read
// back.
void settingsFile(const uint8_t* data, size_t size);

}  // namespace fuzz
