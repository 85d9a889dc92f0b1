/*
 * Adds or deletes one string value under a key of the current user, opened with the right to set
 * values only.
 */
#include "platform/windows/RunKeyAutostart.h"

#include <windows.h>

#include "platform/windows/Wide.h"

namespace platform::windows {

void RunKeyAutostart::setAutostart(const std::string& name, bool add, const std::string& command) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key_, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  const std::wstring valueName = widen(name);
  if (add) {
    const std::wstring data = L"\"" + widen(command) + L"\"";
    // The size is in bytes with the closing null: a 10-character command makes 12 with quotes, so
    // 26 bytes.
    RegSetValueExW(key, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  } else {
    RegDeleteValueW(key, valueName.c_str());
  }
  RegCloseKey(key);
}

}  // namespace platform::windows
