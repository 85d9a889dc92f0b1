// iconv's tables and the C.UTF-8 locale's case tables.
#include "../SystemTables.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <climits>
#include <cwchar>

namespace platform_test {

std::string systemCp1251ToUtf8(const std::string& in) {
  iconv_t cd = iconv_open("UTF-8", "CP1251");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "<no iconv>";
  std::string out(in.size() * 4 + 4, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  out.resize(out.size() - dstLeft);
  return out;
}

std::optional<std::string> systemLowerCase(const std::string& letter) {
  const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (!utf8) return std::nullopt;
  const locale_t previous = uselocale(utf8);  // the conversions below read the thread's locale
  std::string result = letter;
  wchar_t wide = 0;
  std::mbstate_t state{};
  if (std::mbrtowc(&wide, letter.data(), letter.size(), &state) != static_cast<size_t>(-1)) {
    const wint_t lower = towlower_l(static_cast<wint_t>(wide), utf8);
    char other[MB_LEN_MAX];
    std::mbstate_t outState{};
    const size_t n = std::wcrtomb(other, static_cast<wchar_t>(lower), &outState);
    if (n != static_cast<size_t>(-1)) result.assign(other, n);
  }
  uselocale(previous);
  freelocale(utf8);
  return result;
}

}  // namespace platform_test
