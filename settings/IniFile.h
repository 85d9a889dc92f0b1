#pragma once
// The settings file: a plain Windows INI file in Windows-1251, read and written the way the
// profile functions of Windows treat one. The file is read once into its lines (IniLayout: what
// a section header, a key and a value are, and where each stands); this class keeps the file's
// bytes beside that, so that a write changes the one line it sets and leaves every other line
// exactly as it was: other sections and keys, comments, and whatever else a damaged file holds.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/FileSync.h"
#include "settings/IniLayout.h"

namespace settings {

class IniFile {
 public:
  // A larger file is no settings file of ours: it reads as empty and is never overwritten.
  static constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

  // Opens `path` and reads it whole. A missing file reads as empty and is created by save(). A
  // file that exists but cannot be read (or is too large, or is no regular file), and a path that
  // is not absolute (the settings folder is unknown), read as empty and refuse to be saved, so
  // that nothing stored is lost.
  explicit IniFile(std::string path);

  const std::string& path() const { return path_; }

  // Values are UTF-8 here and Windows-1251 in the file. Section and key names are compared
  // without regard to letter case; of a key that stands more than once (also in a section that
  // stands twice), the first one in the file counts.
  std::optional<std::string> readString(std::string_view section, std::string_view key) const;
  std::string readString(std::string_view section, std::string_view key, const std::string& fallback) const;
  // A whole decimal number within 32 bits; a missing key, an empty value or any other text gives
  // `fallback`.
  int32_t readInteger(std::string_view section, std::string_view key, int32_t fallback) const;
  // Read as an integer (default 0 or 1): any number but 0 is true.
  bool readBool(std::string_view section, std::string_view key, bool fallback) const;

  // Sets a value in memory: the key's line is rewritten, or the key is added at the end of its
  // section, or the section is appended to the file. No other byte changes.
  void writeString(std::string_view section, std::string_view key, std::string_view value);

  // Replaces the file by the text in memory, flushed: a new file is written beside it and renamed
  // over it, with the old file's permissions, so that a refused or interrupted write leaves the
  // stored file whole. False when the file, its folder or the disk refuses.
  // The file's bytes are synced to the disk before the rename and the folder after it, through
  // `sync`: a hard reset right after a change finds the old file or the new one, never an empty
  // one.
  bool save(platform::FileSync& sync) const;

 private:
  const IniLayout& layout() const;
  std::string lineBreak() const;

  std::string path_;
  std::string text_;   // the file's bytes
  // What text_ says, read on the first lookup after a change: a write that is saved at once (the
  // handlers' one key) reads the file once.
  mutable std::optional<IniLayout> layout_;
  bool writable_ = true;
};

}  // namespace settings
