#pragma once
// Where the sections and keys of a settings file's text stand. The text is read once, line by
// line (settings/IniLine.h), into its sections and their keys; lookups then go over what was
// read, and never over the text again.
#include <cstdint>
#include <string_view>
#include <vector>

namespace settings {

class IniLayout {
 public:
  // Line breaks as the profile functions know them: CR LF, LF or CR.
  explicit IniLayout(std::string_view text);

  // Where a key stands in the text, or where it would go. Offsets are into the text read.
  struct Place {
    bool found = false;
    size_t valueLineBegin = 0, valueLineEnd = 0;  // the key's line, its line break excluded
    std::string_view value;                       // as stored (Windows-1251)
    bool sectionFound = false;
    size_t sectionEnd = 0;           // just after the last line of the section that is not blank
    bool sectionEndHasBreak = true;  // whether that line ends with a line break
  };
  // Section and key names are UTF-8 and compared without regard to letter case. Of a key that
  // stands more than once, also in a section that stands twice, the first one in the text counts;
  // a key added to a section that stands twice goes into its first stand. Keys before the first
  // header belong to the section "".
  Place find(std::string_view text, std::string_view section, std::string_view key) const;

 private:
  // 32 bits are room enough: a file is read only up to IniFile::kMaxFileBytes, and the store's
  // changes add a line at a time.
  struct Span {
    uint32_t begin = 0, end = 0;
    std::string_view in(std::string_view text) const { return text.substr(begin, end - begin); }
  };
  struct Entry {
    Span line, key, value;
  };
  // One stand of a section: its header and the lines up to the next header. The first one holds
  // the lines before any header and has none.
  struct Section {
    bool hasHeader = false;
    Span name;
    uint32_t end = 0;  // just after its last line that is not blank
    bool endHasBreak = true;
    uint32_t firstEntry = 0;  // its keys are entries_[firstEntry, the next section's firstEntry)
  };

  std::vector<Section> sections_;
  std::vector<Entry> entries_;
};

}  // namespace settings
