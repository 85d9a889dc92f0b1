// A stand-in for NVIDIA's management library: two cards whose answers the test sets through
// testNvml*(). Built as a shared library and loaded by path, as the driver's library would be.
#include <cstring>

namespace {

struct Card {
  unsigned domain, bus, device;
  unsigned utilization;
  unsigned temperature;
  bool lost;  // answers every query with "GPU is lost", as a card that fell off the bus does
};

Card cards[] = {{0, 0x01, 0, 87, 71, false}, {0, 0x02, 0, 12, 64, false}};
bool started = false;
bool initFails = false;
int initCalls = 0;
int shutdownCalls = 0;

constexpr int kSuccess = 0;
constexpr int kUninitialized = 1;
constexpr int kInvalidArgument = 2;
constexpr int kGpuIsLost = 15;

struct PciInfo {
  char busIdLegacy[16];
  unsigned domain, bus, device, pciDeviceId, pciSubSystemId;
  char busId[32];
};

struct Utilization {
  unsigned gpu, memory;
};

Card* card(void* handle) { return static_cast<Card*>(handle); }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void testNvmlSet(unsigned index, unsigned utilization, unsigned temperature,
                                                        int lost) {
  cards[index] = {cards[index].domain, cards[index].bus, cards[index].device, utilization, temperature, lost != 0};
}
__attribute__((visibility("default"))) void testNvmlInitFails(int fails) { initFails = fails != 0; }
__attribute__((visibility("default"))) int testNvmlInitCalls() { return initCalls; }
__attribute__((visibility("default"))) int testNvmlShutdownCalls() { return shutdownCalls; }

__attribute__((visibility("default"))) int nvmlInit_v2() {
  ++initCalls;
  if (initFails) return 9;  // driver not loaded
  started = true;
  return kSuccess;
}
__attribute__((visibility("default"))) int nvmlShutdown() {
  ++shutdownCalls;
  started = false;
  return kSuccess;
}
__attribute__((visibility("default"))) int nvmlDeviceGetCount_v2(unsigned* count) {
  if (!started) return kUninitialized;
  *count = 2;
  return kSuccess;
}
__attribute__((visibility("default"))) int nvmlDeviceGetHandleByIndex_v2(unsigned index, void** handle) {
  if (!started) return kUninitialized;
  if (index >= 2) return kInvalidArgument;
  *handle = &cards[index];
  return kSuccess;
}
__attribute__((visibility("default"))) int nvmlDeviceGetPciInfo(void* handle, PciInfo* info) {
  std::memset(info, 0, sizeof *info);
  info->domain = card(handle)->domain;
  info->bus = card(handle)->bus;
  info->device = card(handle)->device;
  return kSuccess;
}
__attribute__((visibility("default"))) int nvmlDeviceGetUtilizationRates(void* handle, Utilization* rates) {
  if (card(handle)->lost) return kGpuIsLost;
  rates->gpu = card(handle)->utilization;
  rates->memory = 0;
  return kSuccess;
}
__attribute__((visibility("default"))) int nvmlDeviceGetTemperature(void* handle, int sensor, unsigned* celsius) {
  if (card(handle)->lost) return kGpuIsLost;
  if (sensor != 0) return kInvalidArgument;
  *celsius = card(handle)->temperature;
  return kSuccess;
}
}
