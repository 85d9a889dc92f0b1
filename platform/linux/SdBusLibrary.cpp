#include "platform/linux/SdBusLibrary.h"

#include <dlfcn.h>

namespace platform::linux_ {

namespace {

bool load(SdBusLibrary& lib) {
  // RTLD_NODELETE: the library stays mapped for good, as linked it would; its destructors do not
  // run while the bus may still be closing as the program ends.
  void* handle = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) return false;
  bool complete = true;
#define KORVEL_SD_BUS_RESOLVE(name)                                          \
  lib.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));      \
  complete = complete && lib.name != nullptr;
  KORVEL_SD_BUS_FUNCTIONS(KORVEL_SD_BUS_RESOLVE)
#undef KORVEL_SD_BUS_RESOLVE
  return complete;
}

}  // namespace

const SdBusLibrary* sdBusLibrary() {
  static SdBusLibrary lib;
  static const bool loaded = load(lib);
  return loaded ? &lib : nullptr;
}

}  // namespace platform::linux_
