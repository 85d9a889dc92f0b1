#pragma once
// Answers the hidraw ioctls for one node of a test bed, as the kernel's hidraw driver does; any
// other request falls through to the pty behind the node (which refuses it).
#include <umockdev.h>

#include <string>
#include <vector>

namespace hidtest {

class HidrawIoctls {
 public:
  // `rawInfo`: whether HIDIOCGRAWINFO is answered, which marks the node as a real hidraw node.
  HidrawIoctls(UMockdevTestbed* bed, const std::string& node, std::vector<uint8_t> descriptor, bool rawInfo);
  ~HidrawIoctls();
  HidrawIoctls(const HidrawIoctls&) = delete;
  HidrawIoctls& operator=(const HidrawIoctls&) = delete;

 private:
  static gboolean handle(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self);
  UMockdevTestbed* bed_;
  std::string node_;
  std::vector<uint8_t> descriptor_;
  bool rawInfo_;
  UMockdevIoctlBase* handler_;
};

}  // namespace hidtest
