// Windows' code page 1251 and its case mapping.
#include "../SystemTables.h"

#include <windows.h>

namespace platform_test {
namespace {

std::string toUtf8(const std::wstring& wide) {
  std::string out(wide.size() * 4 + 4, '\0');
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(),
                                    static_cast<int>(out.size()), nullptr, nullptr);
  out.resize(static_cast<size_t>(n > 0 ? n : 0));
  return out;
}

}  // namespace

std::string systemCp1251ToUtf8(const std::string& in) {
  std::wstring wide(in.size() + 1, L'\0');
  const int n = MultiByteToWideChar(1251, 0, in.data(), static_cast<int>(in.size()), wide.data(),
                                    static_cast<int>(wide.size()));
  wide.resize(static_cast<size_t>(n > 0 ? n : 0));
  return toUtf8(wide);
}

std::optional<std::string> systemLowerCase(const std::string& letter) {
  std::wstring wide(letter.size() + 1, L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, letter.data(), static_cast<int>(letter.size()), wide.data(),
                                    static_cast<int>(wide.size()));
  if (n <= 0) return letter;
  wide.resize(static_cast<size_t>(n));
  CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
  return toUtf8(wide);
}

}  // namespace platform_test
