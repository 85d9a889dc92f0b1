/*
 * Reads the local time from Windows and words dates and the decimal separator by the user's
 * locale, with a fixed form when Windows gives none.
 */
#include "platform/windows/LocaleClock.h"

#include <windows.h>

#include "platform/windows/Wide.h"

namespace platform::windows {

LocalDateTime LocaleClock::now() const {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

std::string LocaleClock::shortDate(const LocalDateTime& t) const {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(t.year);
  st.wMonth = static_cast<WORD>(t.month);
  st.wDay = static_cast<WORD>(t.day);
  wchar_t text[80];
  const int n = GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, text, 80);
  // The count includes the terminating null: 11 for "31.12.2024", so 10 characters are kept. An
  // impossible date gives 0 and takes the unpadded fallback.
  if (n <= 1) return std::to_string(t.day) + "." + std::to_string(t.month) + "." + std::to_string(t.year);
  return narrow(std::wstring_view(text, static_cast<size_t>(n - 1)));
}

std::string LocaleClock::decimalSeparator() const {
  wchar_t text[8];
  const int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, 8);
  // 0 is a failure, 1 an empty separator: both become a point.
  if (n <= 1) return ".";
  return narrow(std::wstring_view(text, static_cast<size_t>(n - 1)));
}

}  // namespace platform::windows
