#pragma once
// Text helpers. Strings inside the program are UTF-8; files the program reads or writes as text
// are Windows-1251, converted at that boundary with these functions.
#include <string>
#include <string_view>

namespace platform {

// UTF-8 to Windows-1251; a character that code page cannot hold becomes '?'.
std::string utf8ToCp1251(std::string_view utf8);
// Windows-1251 to UTF-8 (every byte has a mapping but 0x98, which becomes U+FFFD).
std::string cp1251ToUtf8(std::string_view cp1251);
// The text with every byte that does not belong to a well-formed UTF-8 sequence (overlong forms,
// surrogates and code points past U+10FFFF included) replaced by U+FFFD: text from outside the
// program that claims to be UTF-8 and need not be.
std::string validUtf8(std::string_view text);
// Whole-text comparison without regard to letter case, Latin and Cyrillic alike.
bool equalsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace platform
