#include "settings/IniFile.h"

// Only the narrow-character reader is used; the text is converted at this boundary by
// platform/Text.h, so SimpleIni needs no converter of its own.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <charconv>
#include <cstdio>
#include <filesystem>

#include "platform/Files.h"
#include "platform/Text.h"

namespace settings {
namespace fs = std::filesystem;

namespace {

bool isBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// One line as SimpleIni reads it. Each line is read on its own, so that what SimpleIni makes of
// it can be tied to the bytes it came from.
struct ParsedLine {
  enum Kind { Other, Header, Entry } kind = Other;
  std::string name;  // the section of a header, the key of an entry
  std::string value;
};

class LineReader {
 public:
  ParsedLine read(std::string_view line) {
    ParsedLine parsed;
    // Neither a section nor a key without one of these; spares SimpleIni the junk of a damaged file.
    if (line.find_first_of("[=") == std::string_view::npos) return parsed;
    ini_.Reset();
    if (ini_.LoadData(line.data(), line.size()) < 0) return parsed;
    CSimpleIniA::TNamesDepend sections, keys;
    ini_.GetAllSections(sections);
    if (sections.empty()) return parsed;  // a comment, or a line that is neither
    const char* section = sections.front().pItem;
    ini_.GetAllKeys(section, keys);
    if (keys.empty()) {
      parsed.kind = ParsedLine::Header;
      parsed.name = section;
    } else {
      parsed.kind = ParsedLine::Entry;
      parsed.name = keys.front().pItem;
      parsed.value = ini_.GetValue(section, keys.front().pItem, "");
    }
    return parsed;
  }

 private:
  // Not UTF-8 (the bytes pass unchanged), several equal keys allowed, no multi-line values (each
  // line stands for itself, as in the profile functions).
  CSimpleIniA ini_{false, true, false};
};

bool sameName(const std::string& stored, std::string_view wanted) {
  return platform::equalsIgnoreCase(platform::cp1251ToUtf8(stored), wanted);
}

// The stored form of a value: Windows-1251, on one line.
std::string storedValue(std::string_view value) {
  std::string stored = platform::utf8ToCp1251(value);
  for (char& c : stored)
    if (c == '\r' || c == '\n') c = ' ';
  return stored;
}

bool readWhole(const fs::path& path, std::string& text) {
  std::FILE* in = platform::openFile(path, "rb");
  if (!in) return false;
  char buf[8192];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0 && text.size() <= IniFile::kMaxFileBytes) text.append(buf, n);
  const bool ok = !std::ferror(in) && text.size() <= IniFile::kMaxFileBytes;
  std::fclose(in);
  return ok;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {
  std::error_code ec;
  const fs::path file = platform::pathFromUtf8(path_);
  if (!file.is_absolute()) {
    writable_ = false;
    return;
  }
  const fs::file_status st = fs::status(file, ec);
  if (st.type() == fs::file_type::not_found) return;
  if (ec || !fs::is_regular_file(st) || !readWhole(file, text_)) {
    text_.clear();
    writable_ = false;
  }
}

IniFile::Place IniFile::find(std::string_view section, std::string_view key) const {
  Place place;
  LineReader reader;
  bool inSection = platform::equalsIgnoreCase("", section);  // keys before the first header
  bool inFirstSection = false;
  for (size_t pos = 0; pos < text_.size();) {
    // Line breaks as SimpleIni knows them: CR LF, LF or CR.
    const size_t end = std::min(text_.find_first_of("\r\n", pos), text_.size());
    size_t next = end;
    if (next < text_.size()) next += text_.compare(next, 2, "\r\n") == 0 ? 2 : 1;
    const std::string_view line(text_.data() + pos, end - pos);
    const size_t begin = pos;
    pos = next;
    if (isBlank(line)) continue;

    const ParsedLine parsed = reader.read(line);
    if (parsed.kind == ParsedLine::Header) {
      inSection = sameName(parsed.name, section);
      inFirstSection = inSection && !place.sectionFound;
      place.sectionFound = place.sectionFound || inSection;
    } else if (parsed.kind == ParsedLine::Entry && inSection && sameName(parsed.name, key)) {
      place.found = true;
      place.valueLineBegin = begin;
      place.valueLineEnd = end;
      place.value = parsed.value;
      return place;
    }
    if (inFirstSection) {
      place.sectionEnd = next;
      place.sectionEndHasBreak = next > end;
    }
  }
  return place;
}

std::string IniFile::lineBreak() const {
  const size_t at = text_.find_first_of("\r\n");
  if (at == std::string::npos) return "\r\n";  // a new file is a Windows file
  if (text_.compare(at, 2, "\r\n") == 0) return "\r\n";
  return std::string(1, text_[at]);
}

std::optional<std::string> IniFile::readString(std::string_view section, std::string_view key) const {
  const Place place = find(section, key);
  if (!place.found) return std::nullopt;
  return platform::cp1251ToUtf8(place.value);
}

std::string IniFile::readString(std::string_view section, std::string_view key, const std::string& fallback) const {
  return readString(section, key).value_or(fallback);
}

int32_t IniFile::readInteger(std::string_view section, std::string_view key, int32_t fallback) const {
  const std::optional<std::string> text = readString(section, key);
  if (!text) return fallback;
  std::string_view digits = *text;
  if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-') digits.remove_prefix(1);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return fallback;
  return value;
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool fallback) const {
  return readInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
  const Place place = find(section, key);
  const std::string newline = lineBreak();
  const std::string line = storedValue(key) + "=" + storedValue(value);
  if (place.found) {
    text_.replace(place.valueLineBegin, place.valueLineEnd - place.valueLineBegin, line);
  } else if (place.sectionFound) {
    text_.insert(place.sectionEnd, place.sectionEndHasBreak ? line + newline : newline + line);
  } else {
    if (!text_.empty() && text_.back() != '\n' && text_.back() != '\r') text_ += newline;
    text_ += "[" + storedValue(section) + "]" + newline + line + newline;
  }
}

bool IniFile::save() const {
  if (!writable_) return false;
  std::error_code ec;
  fs::path target = platform::pathFromUtf8(path_);
  // A settings file that is a link (into a dotfiles folder, say) stays one: the file it names is
  // replaced.
  if (fs::is_symlink(target, ec)) {
    target = fs::canonical(target, ec);
    if (ec) return false;
  }
  const fs::file_status st = fs::status(target, ec);
  if (fs::exists(st)) {
    if (!fs::is_regular_file(st)) return false;
    // Renaming over a read-only file succeeds where writing it must not: ask the file itself.
    std::FILE* probe = platform::openFile(target, "r+b");
    if (!probe) return false;
    std::fclose(probe);
  }
  return platform::replaceFile(target, text_);
}

}  // namespace settings
