#include "settings/IniFile.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "platform/Files.h"
#include "platform/Text.h"

namespace settings {
namespace fs = std::filesystem;

namespace {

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

// The file's bytes into `text`, or nothing; true when the file may be saved: it was read whole,
// or it is missing and save() creates it.
bool readSettingsText(const fs::path& file, std::string& text) {
  if (!file.is_absolute()) return false;  // the settings folder is unknown
  std::error_code ec;
  const fs::file_status st = fs::status(file, ec);
  if (st.type() == fs::file_type::not_found) return true;
  std::error_code sizeUnknown;
  const std::uintmax_t size = fs::file_size(file, sizeUnknown);
  if (!sizeUnknown) text.reserve(static_cast<size_t>(std::min<std::uintmax_t>(size, IniFile::kMaxFileBytes + 1)));
  if (ec || !fs::is_regular_file(st) || !readWhole(file, text)) {
    text.clear();
    return false;
  }
  return true;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {
  writable_ = readSettingsText(platform::pathFromUtf8(path_), text_);
}

const IniLayout& IniFile::layout() const {
  if (!layout_) layout_.emplace(text_);
  return *layout_;
}

std::string IniFile::lineBreak() const {
  const size_t at = text_.find_first_of("\r\n");
  if (at == std::string::npos) return "\r\n";  // a new file is a Windows file
  if (text_.compare(at, 2, "\r\n") == 0) return "\r\n";
  return std::string(1, text_[at]);
}

std::optional<std::string> IniFile::readString(std::string_view section, std::string_view key) const {
  const IniLayout::Place place = layout().find(text_, section, key);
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
  const IniLayout::Place place = layout().find(text_, section, key);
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
  layout_.reset();
}

bool IniFile::save(platform::FileSync& sync) const {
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
  return platform::replaceFile(target, text_, sync);
}

}  // namespace settings
