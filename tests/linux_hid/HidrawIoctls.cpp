#include "HidrawIoctls.h"

#include <linux/hidraw.h>
#include <sys/ioctl.h>

#include <cstring>

namespace hidtest {

HidrawIoctls::HidrawIoctls(UMockdevTestbed* bed, const std::string& node, std::vector<uint8_t> descriptor, bool rawInfo)
    : bed_(bed),
      node_(node),
      descriptor_(std::move(descriptor)),
      rawInfo_(rawInfo),
      handler_(UMOCKDEV_IOCTL_BASE(g_object_new(UMOCKDEV_TYPE_IOCTL_BASE, nullptr))) {
  g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(handle), this);
  GError* error = nullptr;
  if (!umockdev_testbed_attach_ioctl(bed_, node_.c_str(), handler_, &error)) {
    g_printerr("attach_ioctl: %s\n", error ? error->message : "?");
    g_clear_error(&error);
  }
}

HidrawIoctls::~HidrawIoctls() {
  umockdev_testbed_detach_ioctl(bed_, node_.c_str(), nullptr);
  g_object_unref(handler_);
}

namespace {
// Writes `len` bytes into the program's buffer that the ioctl argument points to.
bool answer(UMockdevIoctlClient* client, const void* bytes, size_t len) {
  UMockdevIoctlData* target = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, len, nullptr);
  if (!target) return false;
  std::memcpy(target->data, bytes, len);
  umockdev_ioctl_client_complete(client, 0, 0);
  return true;
}
}  // namespace

gboolean HidrawIoctls::handle(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
  auto* me = static_cast<HidrawIoctls*>(self);
  const unsigned long request = umockdev_ioctl_client_get_request(client);
  if (request == HIDIOCGRDESCSIZE) {
    const int size = int(me->descriptor_.size());
    return answer(client, &size, sizeof size);
  }
  if (request == HIDIOCGRDESC) {
    hidraw_report_descriptor desc{};
    desc.size = uint32_t(me->descriptor_.size());
    std::memcpy(desc.value, me->descriptor_.data(), me->descriptor_.size());
    return answer(client, &desc, sizeof desc);
  }
  if (request == HIDIOCGRAWINFO && me->rawInfo_) {
    hidraw_devinfo info{};
    info.bustype = 3;  // BUS_USB
    return answer(client, &info, sizeof info);
  }
  return FALSE;
}

}  // namespace hidtest
