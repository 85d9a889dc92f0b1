#pragma once
// A umockdev test bed holding USB HID devices as the kernel lays them out in sysfs (USB device,
// interface, HID device, hidraw node), with the device end of each node for the test to talk to.
#include <umockdev.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hidtest {

using Bytes = std::vector<uint8_t>;

struct Plugged {
  std::vector<std::string> syspaths;  // outermost first
  std::string hidraw;                 // the hidraw device's syspath: the backend's interface path
  std::string node;                   // /dev/hidrawN
};

class HidTestbed {
 public:
  HidTestbed();
  ~HidTestbed();
  HidTestbed(const HidTestbed&) = delete;
  HidTestbed& operator=(const HidTestbed&) = delete;

  // `n` names the node hidrawN and must be new to this test bed. An empty `product` leaves the
  // USB device without a product attribute.
  Plugged plugUsb(int n, const std::string& product, const std::string& hidName, const Bytes& descriptor);
  // A HID device on no USB device (as on Bluetooth), named only by HID_NAME when `hidName` is set.
  Plugged plugVirtual(int n, const std::string& hidName, const Bytes& descriptor);
  // Sends the remove events, innermost first, then takes the devices out.
  void unplug(const Plugged& p);
  // The device end of a node: what the program writes arrives here, and what is written here
  // reaches the program's reads.
  int deviceEnd(const Plugged& p);
  UMockdevTestbed* bed() { return bed_; }

 private:
  Plugged addHidraw(int n, std::vector<std::string> syspaths, const std::string& hid, const Bytes& descriptor);
  UMockdevTestbed* bed_;
};

// Reads exactly `n` bytes from `fd`, waiting at most `ms` milliseconds; fewer when time ran out.
Bytes readExactly(int fd, size_t n, int ms);
void writeAll(int fd, const Bytes& bytes);

}  // namespace hidtest
