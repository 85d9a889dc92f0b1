#pragma once
// What one line of a settings file says, read as the profile functions of Windows read a line of
// an INI file: a section header, a key with its value, or neither. Each line stands for itself
// (no value goes on over the next line), so a damaged line spoils no other.
#include <string_view>

namespace settings {

struct IniLine {
  // Blank: spaces and tabs only. Other: a comment (";" or "#" first), a header without its "]",
  // a line without "=" or with nothing before it, and any other text.
  enum Kind { Blank, Other, Header, Entry } kind = Other;
  std::string_view name;   // the section of a header, the key of an entry; spaces around cut off
  std::string_view value;  // the value of an entry, spaces around cut off
};

// `line` without its line break. A UTF-8 byte order mark in front of the line is passed over, and
// the line ends at its first NUL byte. Name and value point into `line`, even when empty.
IniLine readIniLine(std::string_view line);

}  // namespace settings
