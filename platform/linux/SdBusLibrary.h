#pragma once
// sd-bus, from libsystemd loaded when the program first needs the system bus: the program without
// a window mostly never does (no shutdown delay lock asked for, no reboot), and the library with
// the ones it always brings (gcrypt, lzma, zstd, lz4, cap) is over a megabyte of resident memory.
// The functions are declared from <systemd/sd-bus.h>, so a changed signature does not build.
#include <systemd/sd-bus.h>

namespace platform::linux_ {

#define KORVEL_SD_BUS_FUNCTIONS(X)       \
  X(sd_bus_open_system)                  \
  X(sd_bus_open_user)                    \
  X(sd_bus_close_unref)                  \
  X(sd_bus_get_fd)                       \
  X(sd_bus_get_events)                   \
  X(sd_bus_get_timeout)                  \
  X(sd_bus_process)                      \
  X(sd_bus_match_signal_async)           \
  X(sd_bus_call_method_async)            \
  X(sd_bus_call_async)                   \
  X(sd_bus_call)                         \
  X(sd_bus_message_new_method_call)      \
  X(sd_bus_message_append)               \
  X(sd_bus_message_read)                 \
  X(sd_bus_message_get_error)            \
  X(sd_bus_message_unref)                \
  X(sd_bus_slot_unref)                   \
  X(sd_bus_error_free)                   \
  X(sd_bus_error_has_names_sentinel)

// One pointer for each function the program calls, named as the function.
struct SdBusLibrary {
#define KORVEL_SD_BUS_MEMBER(name) decltype(&::name) name = nullptr;
  KORVEL_SD_BUS_FUNCTIONS(KORVEL_SD_BUS_MEMBER)
#undef KORVEL_SD_BUS_MEMBER
};

// libsystemd.so.0, loaded on the first call and kept; null (on every call) when the library or one
// of the functions is missing: the program then goes on as without a system bus. UI thread.
const SdBusLibrary* sdBusLibrary();

}  // namespace platform::linux_
