#pragma once
// Readings of NVIDIA adapters through the driver's management library, loaded at run time: a
// machine without NVIDIA's driver has no such library, and the program runs all the same.
#include <memory>
#include <string>

#include "platform/GpuReadings.h"

namespace platform::linux_ {

class NvmlReadings {
 public:
  // `libraryPath` is what dlopen is given; tests load a library of their own.
  explicit NvmlReadings(std::string libraryPath = "libnvidia-ml.so.1");
  ~NvmlReadings();
  NvmlReadings(const NvmlReadings&) = delete;
  NvmlReadings& operator=(const NvmlReadings&) = delete;

  // The adapter at a PCI address ("0000:01:00.0"); no readings when the library is missing, does
  // not start, or knows no device there. The library is loaded and started at the first call and
  // kept until destruction, so a reading costs the queries only.
  GpuReading read(const std::string& pciAddress);
  // Whether the library has been loaded and started.
  bool available() const;

 private:
  struct Library;
  std::string libraryPath_;
  std::unique_ptr<Library> library_;
  bool tried_ = false;
};

}  // namespace platform::linux_
