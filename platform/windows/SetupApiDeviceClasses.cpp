/*
 * Lists the device setup classes and the devices present in one of them. Classes go out as GUID
 * text, and that same text comes back to presentDevices(), which parses it to open a device set.
 * Each device's properties are read from that set through small helpers that turn a failed read or
 * an unexpected registry type into an empty answer, so one odd device does not end the list.
 */
#include "platform/windows/SetupApiDeviceClasses.h"

#include <windows.h>
// After windows.h:
#include <devguid.h>
#include <setupapi.h>

#include <algorithm>

#include "platform/windows/GpuSources.h"
#include "platform/windows/GuidText.h"
#include "platform/windows/Wide.h"

namespace platform::windows {
namespace {

std::string classDescription(const GUID& guid) {
  wchar_t text[LINE_LEN] = {};
  if (SetupDiGetClassDescriptionW(&guid, text, LINE_LEN, nullptr) && text[0]) return narrow(text);
  if (SetupDiClassNameFromGuidW(&guid, text, LINE_LEN, nullptr) && text[0]) return narrow(text);
  return guidText(guid);
}

std::string deviceProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
  wchar_t text[512] = {};
  DWORD type = 0;
  // The size passed leaves out the last element, which stays zero, so the text is terminated even
  // if the registry data is not. A value that does not fit fails and gives an empty string.
  if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, reinterpret_cast<BYTE*>(text),
                                         sizeof text - sizeof(wchar_t), nullptr) ||
      type != REG_SZ)
    return {};
  return narrow(text);
}

std::optional<DWORD> deviceNumber(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
  DWORD value = 0;
  DWORD type = 0;
  if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, reinterpret_cast<BYTE*>(&value), sizeof value,
                                         nullptr) ||
      type != REG_DWORD)
    return std::nullopt;
  return value;
}

// A device on the PCI bus at its bus number and address (the device number in the high word, the
// function in the low one), in the form the adapters' readings match it by; else empty.
std::string pciLocation(HDEVINFO set, SP_DEVINFO_DATA& device) {
  if (deviceProperty(set, device, SPDRP_ENUMERATOR_NAME) != "PCI") return {};
  const std::optional<DWORD> bus = deviceNumber(set, device, SPDRP_BUSNUMBER);
  const std::optional<DWORD> address = deviceNumber(set, device, SPDRP_ADDRESS);
  // Bus, device and function must fit PCI's 8, 5 and 3 bits. Address 0x00020001 is device 2,
  // function 1; 0x00200000 would be device 32 and gives no location.
  if (!bus || !address || *bus > 0xFF || (*address >> 16) > 0x1F || (*address & 0xFFFF) > 0x7) return {};
  return pciLocationText({*bus, *address >> 16, *address & 0xFFFF});
}

}  // namespace

std::string SetupApiDeviceClasses::displayClassId() { return guidText(GUID_DEVCLASS_DISPLAY); }

std::vector<DeviceClassInfo> SetupApiDeviceClasses::classes() {
  std::vector<GUID> guids(256);
  DWORD count = 0;
  // When 256 entries are too few, the call fails but leaves the needed number in count, which
  // sizes the second try.
  if (!SetupDiBuildClassInfoList(0, guids.data(), static_cast<DWORD>(guids.size()), &count) &&
      GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    guids.resize(count);
    if (!SetupDiBuildClassInfoList(0, guids.data(), count, &count)) count = 0;
  }
  // Drops the unused zeroed entries; the minimum keeps a count larger than the buffer from adding
  // empty GUIDs.
  guids.resize(std::min<size_t>(count, guids.size()));
  if (std::none_of(guids.begin(), guids.end(), [](const GUID& g) { return IsEqualGUID(g, GUID_DEVCLASS_DISPLAY); }))
    guids.push_back(GUID_DEVCLASS_DISPLAY);
  std::vector<DeviceClassInfo> result;
  for (const GUID& guid : guids)
    result.push_back({classDescription(guid), guidText(guid), IsEqualGUID(guid, GUID_DEVCLASS_DISPLAY) != 0});
  return result;
}

std::optional<std::vector<DeviceInfo>> SetupApiDeviceClasses::presentDevices(const std::string& classId) {
  const std::optional<GUID> guid = guidFromText(classId);
  // No value means the id did not parse or the set could not be opened; an empty list means the
  // class has no device present.
  if (!guid) return std::nullopt;
  const HDEVINFO set = SetupDiGetClassDevsW(&*guid, nullptr, nullptr, DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<DeviceInfo> devices;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i)
    devices.push_back({deviceProperty(set, device, SPDRP_FRIENDLYNAME), deviceProperty(set, device, SPDRP_DEVICEDESC),
                       pciLocation(set, device)});
  SetupDiDestroyDeviceInfoList(set);
  return devices;
}

}  // namespace platform::windows
