#pragma once
// The kernel's list of adapters through gdi32's D3DKMT entry points: each adapter's LUID, its PCI
// location and, from Windows 10 2004, its performance data's temperature. The entry points are
// looked up at the first listing, so that the program starts on a Windows (or a Wine) without them.
#include <memory>

#include "platform/windows/GpuSources.h"

namespace platform::windows {

class KmtAdapters : public KernelAdapters {
 public:
  KmtAdapters();
  ~KmtAdapters() override;
  KmtAdapters(const KmtAdapters&) = delete;
  KmtAdapters& operator=(const KmtAdapters&) = delete;

  // Every adapter's handle is opened and closed within the call.
  std::optional<std::vector<KernelAdapter>> list() override;

 private:
  struct Gdi;
  std::unique_ptr<Gdi> gdi_;
  bool tried_ = false;
};

}  // namespace platform::windows
