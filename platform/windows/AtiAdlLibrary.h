#pragma once
// AMD's display library for 32-bit programs, atiadlxy.dll, which AMD's driver installs: the
// activity and temperature of its Overdrive 5 interface. Loaded and started at the first question
// and kept until destruction; a machine without AMD's driver has no such library.
#include <memory>

#include "platform/windows/GpuSources.h"

namespace platform::windows {

class AtiAdlLibrary : public AdlLibrary {
 public:
  AtiAdlLibrary();
  ~AtiAdlLibrary() override;
  AtiAdlLibrary(const AtiAdlLibrary&) = delete;
  AtiAdlLibrary& operator=(const AtiAdlLibrary&) = delete;

  std::optional<std::vector<AdlAdapter>> adapters() override;
  std::optional<int> activityPercent(int index) override;
  std::optional<int> temperatureMillidegrees(int index) override;

 private:
  struct Adl;
  bool start();

  std::unique_ptr<Adl> adl_;
  bool tried_ = false;
};

}  // namespace platform::windows
