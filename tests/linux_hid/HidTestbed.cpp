#include "HidTestbed.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace hidtest {

HidTestbed::HidTestbed() : bed_(umockdev_testbed_new()) {}

HidTestbed::~HidTestbed() { g_object_unref(bed_); }

Plugged HidTestbed::plugUsb(int n, const std::string& product, const std::string& hidName, const Bytes& descriptor) {
  const std::string port = "1-" + std::to_string(n + 1);
  gchar* usb = product.empty()
                   ? umockdev_testbed_add_device(bed_, "usb", port.c_str(), nullptr, "idVendor", "16c0", "idProduct",
                                                 "05df", nullptr, "DEVTYPE", "usb_device", nullptr)
                   : umockdev_testbed_add_device(bed_, "usb", port.c_str(), nullptr, "idVendor", "16c0", "idProduct",
                                                 "05df", "manufacturer", "Korvel", "product", product.c_str(), nullptr,
                                                 "DEVTYPE", "usb_device", nullptr);
  const std::string ifName = port + ":1.0";
  gchar* intf = umockdev_testbed_add_device(bed_, "usb", ifName.c_str(), usb, "bInterfaceClass", "03", nullptr,
                                            "DEVTYPE", "usb_interface", nullptr);
  const std::string hidSysname = "0003:16C0:05DF.000" + std::to_string(n + 1);
  gchar* hid = umockdev_testbed_add_device(bed_, "hid", hidSysname.c_str(), intf, nullptr, "HID_NAME", hidName.c_str(),
                                           "HID_ID", "0003:000016C0:000005DF", nullptr);
  Plugged p = addHidraw(n, {usb, intf, hid}, hid, descriptor);
  g_free(usb);
  g_free(intf);
  g_free(hid);
  return p;
}

Plugged HidTestbed::plugVirtual(int n, const std::string& hidName, const Bytes& descriptor) {
  const std::string hidSysname = "0005:046D:B016.000" + std::to_string(n + 1);
  gchar* hid = hidName.empty() ? umockdev_testbed_add_device(bed_, "hid", hidSysname.c_str(), nullptr, nullptr, nullptr)
                               : umockdev_testbed_add_device(bed_, "hid", hidSysname.c_str(), nullptr, nullptr,
                                                             "HID_NAME", hidName.c_str(), nullptr);
  Plugged p = addHidraw(n, {hid}, hid, descriptor);
  g_free(hid);
  return p;
}

Plugged HidTestbed::addHidraw(int n, std::vector<std::string> syspaths, const std::string& hid,
                              const Bytes& descriptor) {
  if (!descriptor.empty()) {
    umockdev_testbed_set_attribute_binary(bed_, hid.c_str(), "report_descriptor",
                                          const_cast<guint8*>(descriptor.data()), gint(descriptor.size()));
  }
  const std::string name = "hidraw" + std::to_string(n);
  const std::string devpath = hid.substr(4) + "/hidraw/" + name;  // without the leading /sys
  const std::string record = "P: " + devpath + "\nN: " + name + "\nE: DEVNAME=/dev/" + name +
                             "\nE: SUBSYSTEM=hidraw\nE: MAJOR=241\nE: MINOR=" + std::to_string(n) + "\n";
  GError* error = nullptr;
  if (!umockdev_testbed_add_from_string(bed_, record.c_str(), &error)) {
    g_printerr("add_from_string: %s\n", error ? error->message : "?");
    g_clear_error(&error);
  }
  Plugged p;
  p.hidraw = "/sys" + devpath;
  p.node = "/dev/" + name;
  // umockdev makes no "device" link for a device added from a record; the kernel has one.
  const std::string hidName = hid.substr(hid.rfind('/') + 1);
  umockdev_testbed_set_attribute_link(bed_, p.hidraw.c_str(), "device", ("../../../" + hidName).c_str());
  syspaths.push_back(p.hidraw);
  p.syspaths = std::move(syspaths);
  return p;
}

void HidTestbed::unplug(const Plugged& p) {
  for (auto it = p.syspaths.rbegin(); it != p.syspaths.rend(); ++it)
    umockdev_testbed_uevent(bed_, it->c_str(), "remove");
  for (auto it = p.syspaths.rbegin(); it != p.syspaths.rend(); ++it) umockdev_testbed_remove_device(bed_, it->c_str());
}

int HidTestbed::deviceEnd(const Plugged& p) { return umockdev_testbed_get_dev_fd(bed_, p.node.c_str()); }

Bytes readExactly(int fd, size_t n, int ms) {
  Bytes out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (out.size() < n) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, int(left.count())) <= 0) continue;
    uint8_t buf[4096];
    const ssize_t got = read(fd, buf, std::min(sizeof buf, n - out.size()));
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    out.insert(out.end(), buf, buf + got);
  }
  return out;
}

void writeAll(int fd, const Bytes& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += size_t(n);
  }
}

}  // namespace hidtest
