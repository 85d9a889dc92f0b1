/*
 * Sorts one line into blank, header, entry or other by its first character and cuts name and value
 * out as views, without copying.
 */
#include "settings/IniLine.h"

namespace settings {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmedFront(std::string_view text) {
  size_t first = 0;
  while (first < text.size() && isSpace(text[first])) ++first;
  // Text of spaces only gives an empty view at its end, still inside the line: IniLayout computes
  // offsets from it.
  return text.substr(first);
}

std::string_view trimmedBack(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && isSpace(text[end - 1])) --end;
  return text.substr(0, end);
}

}  // namespace

IniLine readIniLine(std::string_view line) {
  IniLine read;
  // Tested before the mark is cut, so a line with only a mark is Other and still extends its
  // section in IniLayout.
  if (trimmedFront(line).empty()) {
    read.kind = IniLine::Blank;
    return read;
  }
  if (line.substr(0, kByteOrderMark.size()) == kByteOrderMark) line.remove_prefix(kByteOrderMark.size());
  line = trimmedFront(line.substr(0, line.find('\0')));
  if (line.empty() || line.front() == ';' || line.front() == '#') return read;
  if (line.front() == '[') {
    // Whatever follows the "]" is passed over; a header without one is no header.
    const std::string_view inside = trimmedFront(line.substr(1));
    const size_t close = inside.find(']');
    if (close == std::string_view::npos) return read;
    read.kind = IniLine::Header;
    read.name = trimmedBack(inside.substr(0, close));
    return read;
  }
  // The first "=" splits: "a = b=c" gives "a" and "b=c".
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos || equals == 0) return read;
  read.kind = IniLine::Entry;
  read.name = trimmedBack(line.substr(0, equals));
  read.value = trimmedBack(trimmedFront(line.substr(equals + 1)));
  return read;
}

}  // namespace settings
