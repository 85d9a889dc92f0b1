#pragma once
// An open hidraw node: writes go out as given, reads hand over one whole input report with its
// report ID first, and an eventfd lets another thread wake a blocked read.
#include <optional>
#include <vector>

#include "platform/HidBackend.h"
#include "platform/HidDescriptor.h"

namespace platform::linux_ {

class HidrawHandle : public HidHandle {
 public:
  // Takes ownership of `fd`. `layout` is the device's report layout, nothing when unknown (each
  // report is then what the node hands over, up to the length asked for).
  HidrawHandle(int fd, std::optional<HidReportLayout> layout);
  ~HidrawHandle() override;
  HidrawHandle(const HidrawHandle&) = delete;
  HidrawHandle& operator=(const HidrawHandle&) = delete;

  bool valid() const { return fd_ >= 0 && wakeFd_ >= 0; }
  long write(const uint8_t* data, size_t length) override;
  HidReadStatus read(uint8_t* buffer, size_t length, size_t& got) override;
  void wake() override;

 private:
  // Bytes of the next report as it comes from the node, or 0 while the report is incomplete.
  size_t nextReportSize(size_t length) const;

  int fd_;
  int wakeFd_;
  std::optional<HidReportLayout> layout_;
  // A real hidraw node hands over one report per read(); a byte stream (a pty standing in for the
  // node) can split or join reports, so its bytes are gathered here until a report is whole.
  bool messageNode_ = false;
  std::vector<uint8_t> pending_;
  std::vector<uint8_t> chunk_;  // one read() of the node
};

}  // namespace platform::linux_
