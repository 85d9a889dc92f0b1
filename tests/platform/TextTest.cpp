// Windows-1251 at the file boundary, checked against the system's own tables.
#include <gtest/gtest.h>

#include <string>

#include "SystemTables.h"
#include "platform/Text.h"

namespace {

TEST(Text, EveryWindows1251ByteDecodesAsTheSystemDecodesIt) {
  for (int b = 0x01; b <= 0xFF; ++b) {
    if (b == 0x98) continue;  // unassigned in the code page
    const std::string byte(1, static_cast<char>(b));
    const std::string utf8 = platform::cp1251ToUtf8(byte);
    EXPECT_EQ(utf8, platform_test::systemCp1251ToUtf8(byte)) << "byte " << b;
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
  if (!platform_test::systemLowerCase("A")) GTEST_SKIP() << "no case tables on this system";
  for (int b = 0x41; b <= 0xFF; ++b) {
    if (b == 0x98) continue;
    const std::string letter = platform::cp1251ToUtf8(std::string(1, static_cast<char>(b)));
    const std::string otherCase = platform_test::systemLowerCase(letter).value_or(letter);
    if (otherCase == letter) continue;
    if (platform::cp1251ToUtf8(platform::utf8ToCp1251(otherCase)) != otherCase) continue;  // not in the code page
    EXPECT_TRUE(platform::equalsIgnoreCase(letter, otherCase)) << letter << " / " << otherCase;
  }
}

}  // namespace
