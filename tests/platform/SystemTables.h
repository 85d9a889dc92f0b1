#pragma once
// The operating system's own code page and case tables, to check the program's against.
#include <optional>
#include <string>

namespace platform_test {

// Windows-1251 bytes to UTF-8 by the system's converter.
std::string systemCp1251ToUtf8(const std::string& bytes);
// The lower case of one UTF-8 character by the system's case tables (the character itself when it
// has none); nothing when the system offers no such tables.
std::optional<std::string> systemLowerCase(const std::string& utf8Character);

}  // namespace platform_test
