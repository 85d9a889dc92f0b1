#pragma once
// The counter "GPU Engine(*)\Utilization Percentage" through pdh.dll (Windows 10 1709 and later,
// any vendor's WDDM 2 driver). pdh.dll is loaded at the first collection, not at the program's
// start, and its query stays open between collections: a rate needs two collections some time
// apart, and the readings come every few seconds.
#include <memory>

#include "platform/windows/GpuSources.h"

namespace platform::windows {

class PdhEngineCounter : public EngineCounter {
 public:
  PdhEngineCounter();
  ~PdhEngineCounter() override;
  PdhEngineCounter(const PdhEngineCounter&) = delete;
  PdhEngineCounter& operator=(const PdhEngineCounter&) = delete;

  // Nothing at the first collection of an open query; nothing when the counter is missing (its
  // object is not on this Windows: not asked again in this run) or a collection fails (the query
  // is closed and opened again at the next collection).
  std::optional<std::vector<EngineSample>> collect() override;

 private:
  struct Pdh;
  bool open();
  void close();

  std::unique_ptr<Pdh> pdh_;
  bool missing_ = false;
};

}  // namespace platform::windows
