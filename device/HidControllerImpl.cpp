#include "device/HidController.h"

namespace device {
namespace {

// Placeholder controller with no devices.
class EmptyController : public HidController {
 public:
  explicit EmptyController(platform::EventLoop& loop) : loop_(loop) {}
  void postFirstNotice() override {
    loop_.post([this] {
      if (onDeviceChange) onDeviceChange();
    });
  }
  void deviceNodesChanged() override {}
  void enumerate(const EnumerateCallback&) override {}
  HidDevice* checkOutByIndex(int) override { return nullptr; }
  void checkIn(HidDevice*) override {}
  int count() const override { return 0; }

 private:
  platform::EventLoop& loop_;
};

}  // namespace

std::unique_ptr<HidController> HidController::create(platform::HidBackend&, platform::EventLoop& loop) {
  return std::make_unique<EmptyController>(loop);
}

}  // namespace device
