#include "settings/IniLayout.h"

#include <algorithm>
#include <cstring>

#include "platform/Text.h"
#include "settings/IniLine.h"

namespace settings {
namespace {

bool isAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A name as the program asks for it (UTF-8), compared with names as they are stored.
class WantedName {
 public:
  explicit WantedName(std::string_view name) : name_(name), ascii_(isAscii(name)) {}

  bool matches(std::string_view stored) const {
    if (!ascii_) return platform::equalsIgnoreCase(platform::cp1251ToUtf8(stored), name_);
    // Each stored byte is one character, and no letter outside ASCII has an ASCII letter as its
    // other case: an ASCII name matches only the same bytes, letter case aside.
    if (stored.size() != name_.size()) return false;
    for (size_t i = 0; i < stored.size(); ++i)
      if (asciiLower(stored[i]) != asciiLower(name_[i])) return false;
    return true;
  }

 private:
  std::string_view name_;
  bool ascii_;
};

// The lines of a text one after the other, each without its line break.
class LineBreaks {
 public:
  explicit LineBreaks(std::string_view text) : text_(text), cr_(next('\r', 0)), lf_(next('\n', 0)) {}

  bool atEnd() const { return pos_ >= text_.size(); }
  // The line at the current place; moves on past its line break.
  std::string_view nextLine(bool& hasBreak) {
    if (cr_ < pos_) cr_ = next('\r', pos_);
    if (lf_ < pos_) lf_ = next('\n', pos_);
    const size_t end = std::min(cr_, lf_);
    const std::string_view line = text_.substr(pos_, end - pos_);
    hasBreak = end < text_.size();
    const bool crLf = hasBreak && text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n';
    pos_ = !hasBreak ? end : end + (crLf ? 2 : 1);
    return line;
  }
  size_t pos() const { return pos_; }

 private:
  size_t next(char c, size_t from) const {
    if (from >= text_.size()) return text_.size();
    const void* at = std::memchr(text_.data() + from, c, text_.size() - from);
    return at ? static_cast<size_t>(static_cast<const char*>(at) - text_.data()) : text_.size();
  }

  std::string_view text_;
  size_t pos_ = 0;
  size_t cr_, lf_;  // the next CR and LF at or after pos_, or the text's end
};

}  // namespace

IniLayout::IniLayout(std::string_view text) {
  // Room for a header and a key every 8 bytes, more than a real file needs: a large file is then
  // read without the copies of growing, and room never written costs no memory.
  sections_.reserve(text.size() / 8 + 1);
  entries_.reserve(text.size() / 8 + 1);
  sections_.emplace_back();
  const auto at = [&text](std::string_view part) { return static_cast<uint32_t>(part.data() - text.data()); };
  const auto spanOf = [&at](std::string_view part) {
    return Span{at(part), at(part) + static_cast<uint32_t>(part.size())};
  };
  for (LineBreaks lines(text); !lines.atEnd();) {
    bool hasBreak = false;
    const std::string_view line = lines.nextLine(hasBreak);
    const IniLine read = readIniLine(line);
    if (read.kind == IniLine::Blank) continue;
    if (read.kind == IniLine::Header) {
      Section section;
      section.hasHeader = true;
      section.name = spanOf(read.name);
      section.firstEntry = static_cast<uint32_t>(entries_.size());
      sections_.push_back(section);
    } else if (read.kind == IniLine::Entry) {
      entries_.push_back({spanOf(line), spanOf(read.name), spanOf(read.value)});
    }
    sections_.back().end = static_cast<uint32_t>(lines.pos());
    sections_.back().endHasBreak = hasBreak;
  }
}

IniLayout::Place IniLayout::find(std::string_view text, std::string_view section, std::string_view key) const {
  Place place;
  const WantedName wantedSection(section), wantedKey(key);
  for (size_t s = 0; s < sections_.size(); ++s) {
    const Section& stand = sections_[s];
    const bool wanted = stand.hasHeader ? wantedSection.matches(stand.name.in(text)) : section.empty();
    if (!wanted) continue;
    const size_t endEntry = s + 1 < sections_.size() ? sections_[s + 1].firstEntry : entries_.size();
    for (size_t e = stand.firstEntry; e < endEntry; ++e) {
      const Entry& entry = entries_[e];
      if (!wantedKey.matches(entry.key.in(text))) continue;
      place.found = true;
      place.valueLineBegin = entry.line.begin;
      place.valueLineEnd = entry.line.end;
      place.value = entry.value.in(text);
      return place;
    }
    if (stand.hasHeader && !place.sectionFound) {
      place.sectionFound = true;
      place.sectionEnd = stand.end;
      place.sectionEndHasBreak = stand.endHasBreak;
    }
  }
  return place;
}

}  // namespace settings
