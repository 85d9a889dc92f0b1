#include "platform/windows/HidDllBackend.h"

#include <windows.h>
// After windows.h:
// mingw-w64's HID headers declare no C linkage of their own.
extern "C" {
#include <hidsdi.h>
}
#include <setupapi.h>

#include "platform/windows/OverlappedHidHandle.h"
#include "platform/windows/Wide.h"

namespace platform::windows {
namespace {

// Product string and capabilities need no read or write access: keyboards and mice, which
// Windows keeps for itself, still tell them.
HANDLE openForQueries(const std::wstring& path) {
  return CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

std::optional<std::string> productString(HANDLE device) {
  wchar_t text[128] = {};  // the longest USB string descriptor, and a terminator
  if (!HidD_GetProductString(device, text, sizeof text - sizeof(wchar_t))) return std::nullopt;
  return narrow(text);
}

std::optional<HidCaps> capabilities(HANDLE device) {
  PHIDP_PREPARSED_DATA data = nullptr;
  if (!HidD_GetPreparsedData(device, &data)) return std::nullopt;
  HIDP_CAPS caps{};
  const NTSTATUS status = HidP_GetCaps(data, &caps);
  HidD_FreePreparsedData(data);
  if (status != HIDP_STATUS_SUCCESS) return std::nullopt;
  return HidCaps{caps.InputReportByteLength, caps.OutputReportByteLength, caps.FeatureReportByteLength};
}

class OverlappedHidHandle : public HidHandle {
 public:
  explicit OverlappedHidHandle(HANDLE device)
      : device_(device),
        readDone_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        writeDone_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  ~OverlappedHidHandle() override {
    CancelIoEx(device_, nullptr);
    CloseHandle(device_);
    CloseHandle(readDone_);
    CloseHandle(writeDone_);
    CloseHandle(wake_);
  }

  long write(const uint8_t* data, size_t length) override {
    OVERLAPPED ov{};
    ov.hEvent = writeDone_;
    DWORD written = 0;
    if (!WriteFile(device_, data, static_cast<DWORD>(length), nullptr, &ov) && GetLastError() != ERROR_IO_PENDING)
      return -1;
    if (WaitForSingleObject(writeDone_, kHidWriteTimeoutMs) != WAIT_OBJECT_0) {
      // The device takes no output report: the write is called off, and its end waited for, before
      // the OVERLAPPED and the caller's report go. A write that ended meanwhile still counts.
      CancelIoEx(device_, &ov);
      if (!GetOverlappedResult(device_, &ov, &written, TRUE)) return -1;
      return static_cast<long>(written);
    }
    if (!GetOverlappedResult(device_, &ov, &written, FALSE)) return -1;
    return static_cast<long>(written);
  }

  HidReadStatus read(uint8_t* buffer, size_t length, size_t& got) override {
    got = 0;
    OVERLAPPED ov{};
    ov.hEvent = readDone_;
    ResetEvent(readDone_);
    if (!ReadFile(device_, buffer, static_cast<DWORD>(length), nullptr, &ov) && GetLastError() != ERROR_IO_PENDING)
      return HidReadStatus::Gone;
    const HANDLE events[2] = {readDone_, wake_};
    const DWORD which = WaitForMultipleObjects(2, events, FALSE, INFINITE);
    DWORD n = 0;
    if (which != WAIT_OBJECT_0) {
      // Woken: the read is called off, and waited for, before its buffer goes.
      CancelIoEx(device_, &ov);
      if (GetOverlappedResult(device_, &ov, &n, TRUE) && n > 0) {
        got = n;
        SetEvent(wake_);  // the wake still counts for the next read
        return HidReadStatus::Report;
      }
      return HidReadStatus::Woken;
    }
    if (!GetOverlappedResult(device_, &ov, &n, FALSE)) return HidReadStatus::Gone;  // unplugged
    got = n;
    return HidReadStatus::Report;
  }

  void wake() override { SetEvent(wake_); }

 private:
  HANDLE device_;
  HANDLE readDone_;
  HANDLE writeDone_;
  HANDLE wake_;
};

}  // namespace

std::unique_ptr<HidHandle> overlappedHidHandle(HANDLE device) { return std::make_unique<OverlappedHidHandle>(device); }

std::vector<HidInterfaceInfo> HidDllBackend::enumerate() {
  std::vector<HidInterfaceInfo> found;
  GUID hidGuid;
  HidD_GetHidGuid(&hidGuid);
  const HDEVINFO set = SetupDiGetClassDevsW(&hidGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return found;
  SP_DEVICE_INTERFACE_DATA iface{};
  iface.cbSize = sizeof iface;
  for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &hidGuid, i, &iface); ++i) {
    DWORD size = 0;
    SetupDiGetDeviceInterfaceDetailW(set, &iface, nullptr, 0, &size, nullptr);
    if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
    std::vector<unsigned char> storage(size);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!SetupDiGetDeviceInterfaceDetailW(set, &iface, detail, size, nullptr, nullptr)) continue;
    const std::wstring path = detail->DevicePath;
    HidInterfaceInfo info;
    info.path = narrow(path);
    const HANDLE device = openForQueries(path);
    if (device != INVALID_HANDLE_VALUE) {
      info.product = productString(device);
      info.caps = capabilities(device);
      CloseHandle(device);
    }
    found.push_back(std::move(info));
  }
  SetupDiDestroyDeviceInfoList(set);
  return found;
}

HidOpened HidDllBackend::open(const std::string& path) {
  // One program feeds a device, whoever runs it: the handle lets others read (discovery's query
  // opens ask for no access at all and still get through) but not write, so a second program's
  // open for writing is refused by the system, in any session, for as long as this one holds it.
  const HANDLE device = CreateFileW(widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (device == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_SHARING_VIOLATION ? HidOpened::heldElsewhere() : HidOpened::failed();
  return HidOpened::opened(std::make_unique<OverlappedHidHandle>(device));
}

}  // namespace platform::windows
