#pragma once
// UTF-8, the program's text, to and from UTF-16, the text of Windows' wide functions.
#include <string>
#include <string_view>

namespace platform::windows {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace platform::windows
