// Windows-1251 at the file boundary, checked against the system's iconv tables.
#include <gtest/gtest.h>
#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <climits>
#include <clocale>
#include <cwchar>

#include <string>

#include "platform/Text.h"

namespace {

std::string iconvConvert(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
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

TEST(Text, EveryWindows1251ByteDecodesAsIconvDecodesIt) {
  for (int b = 0x01; b <= 0xFF; ++b) {
    if (b == 0x98) continue;  // unassigned in the code page
    const std::string byte(1, static_cast<char>(b));
    const std::string utf8 = platform::cp1251ToUtf8(byte);
    EXPECT_EQ(utf8, iconvConvert("UTF-8", "CP1251", byte)) << "byte " << b;
    EXPECT_EQ(platform::utf8ToCp1251(utf8), byte) << "byte " << b;
  }
}

TEST(Text, RussianTextRoundTripsAndForeignCharactersBecomeQuestionMarks) {
  const std::string text = "Последняя запись 21.12.2024  Ёё";
  EXPECT_EQ(platform::cp1251ToUtf8(platform::utf8ToCp1251(text)), text);
  EXPECT_EQ(platform::utf8ToCp1251("日本"), "??");
  EXPECT_EQ(platform::utf8ToCp1251(std::string("\xFF\xFE", 2)), "??");  // malformed UTF-8
}

TEST(Text, CaseInsensitiveComparison) {
  EXPECT_TRUE(platform::equalsIgnoreCase("Выключен", "вЫКЛЮЧЕН"));
  EXPECT_TRUE(platform::equalsIgnoreCase("ЁЛКА", "ёлка"));
  EXPECT_TRUE(platform::equalsIgnoreCase("Host.EXAMPLE", "host.example"));
  EXPECT_FALSE(platform::equalsIgnoreCase("host", "host "));
  EXPECT_FALSE(platform::equalsIgnoreCase("", "a"));
}

// Every letter of the code page matches its other case, as the system's case tables pair them.
TEST(Text, EveryWindows1251LetterEqualsItsOtherCase) {
  const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (!utf8) GTEST_SKIP() << "no C.UTF-8 locale for the case tables";
  const locale_t previous = uselocale(utf8);  // the conversions below read the thread's locale
  for (int b = 0x41; b <= 0xFF; ++b) {
    if (b == 0x98) continue;
    const std::string letter = platform::cp1251ToUtf8(std::string(1, static_cast<char>(b)));
    wchar_t wide = 0;
    std::mbstate_t state{};
    if (std::mbrtowc(&wide, letter.data(), letter.size(), &state) == static_cast<size_t>(-1)) continue;
    const wint_t lower = towlower_l(static_cast<wint_t>(wide), utf8);
    if (lower == static_cast<wint_t>(wide)) continue;
    char other[MB_LEN_MAX];
    std::mbstate_t outState{};
    const size_t n = std::wcrtomb(other, static_cast<wchar_t>(lower), &outState);
    if (n == static_cast<size_t>(-1)) continue;
    const std::string otherCase(other, n);
    if (platform::cp1251ToUtf8(platform::utf8ToCp1251(otherCase)) != otherCase) continue;  // not in the code page
    EXPECT_TRUE(platform::equalsIgnoreCase(letter, otherCase)) << letter << " / " << otherCase;
  }
  uselocale(previous);
  freelocale(utf8);
}

}  // namespace
