/*
 * Reads a metrics text line by line into families of samples and collects grammar errors on the
 * way. Small helpers take a name, a quoted value or a number from the front of a string view, and
 * parseExposition chains them for each line. An error does not stop the reading, so one pass can
 * report several; a sample line that breaks before its value is read adds no sample. The order of
 * lines matters: a TYPE met earlier decides which family a later sample joins, and samples of one
 * family must stand together.
 */
#include "TextFormat.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string_view>

namespace metrics_test {

namespace {

bool isNameStart(char c, bool colonAllowed) {
  // isalpha is undefined for negative values other than EOF, which a plain char may hold for bytes
  // above 127, hence the cast.
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || (colonAllowed && c == ':');
}
bool isNameChar(char c, bool colonAllowed) {
  return isNameStart(c, colonAllowed) || std::isdigit(static_cast<unsigned char>(c));
}

// Takes a metric name (colons allowed) or label name from the front of `s`.
std::optional<std::string> takeName(std::string_view& s, bool colonAllowed) {
  if (s.empty() || !isNameStart(s.front(), colonAllowed)) return std::nullopt;
  size_t n = 1;
  while (n < s.size() && isNameChar(s[n], colonAllowed)) ++n;
  std::string name(s.substr(0, n));
  s.remove_prefix(n);
  return name;
}

// A float as Go's ParseFloat reads it, which is what Prometheus uses: NaN and Inf in any case.
std::optional<double> parseValue(std::string_view s) {
  std::string text(s);
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "nan") return std::nan("");
  if (lower == "+inf" || lower == "inf") return HUGE_VAL;
  if (lower == "-inf") return -HUGE_VAL;
  // strtod alone would also take leading blanks and hexadecimal, so the characters are checked
  // first: "0x10" fails on its x. NaN and the infinities have to be handled above, since their
  // letters would fail here.
  if (text.empty() || lower.find_first_not_of("0123456789+-.e") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use: "1.2.3" gives 1.2 with ".3" left over, and
  // is refused.
  if (end != text.c_str() + text.size()) return std::nullopt;
  return v;
}

// A label value in double quotes: only \\, \" and \n may be escaped, and no raw line break.
std::optional<std::string> takeQuoted(std::string_view& s) {
  if (s.empty() || s.front() != '"') return std::nullopt;
  std::string value;
  for (size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      // The closing quote goes too, so the caller continues at the comma or brace. On failure s
      // stays as it was.
      s.remove_prefix(i + 1);
      return value;
    }
    if (c == '\\') {
      if (++i >= s.size()) return std::nullopt;
      const char e = s[i];
      if (e == '\\' || e == '"')
        value += e;
      else if (e == 'n')
        value += '\n';
      else
        return std::nullopt;
    } else {
      value += c;
    }
  }
  return std::nullopt;
}

// The family a sample belongs to: its own name, or for summaries and histograms the name
// without the suffix of their parts.
std::string familyOf(const std::string& sample, const std::map<std::string, Family*>& known) {
  // A family's own name wins, so a gauge called jobs_count stays by itself. Otherwise wait_sum
  // joins wait only if wait already has the type summary or histogram; before that TYPE line it
  // would count as a family of its own.
  if (known.count(sample)) return sample;
  for (const char* suffix : {"_sum", "_count", "_bucket"}) {
    const std::string_view sv(suffix);
    if (sample.size() > sv.size() && sample.compare(sample.size() - sv.size(), sv.size(), sv) == 0) {
      const std::string base = sample.substr(0, sample.size() - sv.size());
      const auto it = known.find(base);
      if (it != known.end() && (it->second->type == "summary" || it->second->type == "histogram")) return base;
    }
  }
  return sample;
}

}  // namespace

const Family* Exposition::family(const std::string& name) const {
  // The pointer leads into this object's vector and is valid only while the object lives and
  // families does not change.
  for (const Family& f : families)
    if (f.name == name) return &f;
  return nullptr;
}

std::optional<double> Exposition::value(const std::string& name, const std::map<std::string, std::string>& labels) const {
  // Labels must match as a whole set, so a sample with one label more is not found. An empty
  // result means no match or more than one.
  std::optional<double> found;
  for (const Family& f : families)
    for (const Sample& s : f.samples)
      if (s.name == name && s.labels == labels) {
        if (found) return std::nullopt;  // twice: no one value
        found = s.value;
      }
  return found;
}

Exposition parseExposition(const std::string& text) {
  Exposition out;
  std::map<std::string, Family*> byName;
  std::set<std::string> closed;  // families whose samples have ended: they may not come again
  std::string current;
  auto error = [&out](size_t line, const std::string& what) {
    out.errors.push_back("line " + std::to_string(line) + ": " + what);
  };
  // Finds the family or adds an empty one. Adding can move the vector, so the returned reference
  // holds only until the next new name; the callers use it within the same line of text.
  auto familyNamed = [&](const std::string& name) -> Family& {
    auto it = byName.find(name);
    if (it != byName.end()) return *it->second;
    out.families.push_back({});
    out.families.back().name = name;
    // Pointers into the vector move when it grows: rebuild the index.
    byName.clear();
    for (Family& f : out.families) byName[f.name] = &f;
    return out.families.back();
  };
  if (!text.empty() && text.back() != '\n') out.errors.push_back("the last line has no line break");

  size_t lineNo = 0;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + begin, end - begin);
    begin = end + 1;
    ++lineNo;
    if (line.empty()) continue;
    if (line.front() == '#') {
      std::string_view rest = line.substr(1);
      const bool help = rest.rfind(" HELP ", 0) == 0;
      const bool type = rest.rfind(" TYPE ", 0) == 0;
      if (!help && !type) continue;  // a plain comment
      // Both " HELP " and " TYPE " are 6 characters long, which leaves the metric name in front.
      rest.remove_prefix(6);
      const std::optional<std::string> name = takeName(rest, true);
      if (!name || (!rest.empty() && rest.front() != ' ')) {
        error(lineNo, "no metric name after HELP or TYPE");
        continue;
      }
      if (!rest.empty()) rest.remove_prefix(1);
      if (closed.count(*name)) error(lineNo, "HELP or TYPE of " + *name + " after its samples");
      Family& f = familyNamed(*name);
      if (help) {
        if (f.hasHelp) error(lineNo, "second HELP for " + *name);
        for (size_t i = 0; i < rest.size(); ++i)
          if (rest[i] == '\\' && (i + 1 >= rest.size() || (rest[i + 1] != '\\' && rest[i + 1] != 'n')))
            error(lineNo, "bad escape in the HELP of " + *name);
        // Kept as written, escapes included, unlike label values, which takeQuoted decodes.
        f.help = std::string(rest);
        f.hasHelp = true;
      } else {
        if (f.hasType) error(lineNo, "second TYPE for " + *name);
        // A family enters closed only when samples of another one begin, so a TYPE directly after
        // the family's own first sample is caught here.
        if (!f.samples.empty()) error(lineNo, "TYPE of " + *name + " after its first sample");
        static const std::set<std::string> kTypes{"counter", "gauge", "summary", "histogram", "untyped"};
        if (!kTypes.count(std::string(rest))) error(lineNo, "unknown type \"" + std::string(rest) + "\"");
        f.type = std::string(rest);
        f.hasType = true;
      }
      continue;
    }
    Sample sample;
    std::string_view rest = line;
    const std::optional<std::string> name = takeName(rest, true);
    if (!name) {
      error(lineNo, "no metric name");
      continue;
    }
    sample.name = *name;
    bool ok = true;
    if (!rest.empty() && rest.front() == '{') {
      rest.remove_prefix(1);
      while (ok && !rest.empty() && rest.front() != '}') {
        const std::optional<std::string> label = takeName(rest, false);
        if (!label || rest.empty() || rest.front() != '=') {
          ok = false;
          break;
        }
        rest.remove_prefix(1);
        const std::optional<std::string> value = takeQuoted(rest);
        if (!value || sample.labels.count(*label)) {
          ok = false;
          break;
        }
        sample.labels[*label] = *value;
        // After a trailing comma, as in {a="1",}, the loop sees the brace and ends normally.
        if (!rest.empty() && rest.front() == ',') rest.remove_prefix(1);
      }
      // An empty rest means that the line ended without a closing brace.
      if (!ok || rest.empty()) {
        error(lineNo, "bad label set");
        continue;
      }
      rest.remove_prefix(1);
    }
    if (rest.empty() || rest.front() != ' ') {
      error(lineNo, "no blank before the value");
      continue;
    }
    rest.remove_prefix(1);
    const size_t blank = rest.find(' ');
    // Without a second blank, substr takes the whole rest. From "71 1234" it takes 71 and leaves
    // 1234 as the timestamp; with two blanks before the number the value is empty and refused.
    const std::optional<double> value = parseValue(rest.substr(0, blank));
    if (!value) {
      error(lineNo, "bad value \"" + std::string(rest.substr(0, blank)) + "\"");
      continue;
    }
    if (blank != std::string_view::npos) {
      // A trailing blank counts as an empty timestamp. Unlike a bad value, a bad timestamp is
      // reported but the sample is kept.
      const std::string_view stamp = rest.substr(blank + 1);
      if (stamp.empty() || stamp.find_first_not_of("-0123456789") != std::string_view::npos)
        error(lineNo, "bad timestamp");
    }
    sample.value = *value;
    const std::string familyName = familyOf(sample.name, byName);
    // The family just left is closed before the check. For samples of a, b, a the second line
    // closes a, so the third is reported.
    if (familyName != current && !current.empty()) closed.insert(current);
    if (closed.count(familyName)) error(lineNo, "samples of " + familyName + " are not together");
    current = familyName;
    Family& f = familyNamed(familyName);
    f.samples.push_back(std::move(sample));
  }
  // This has to wait for the end of the text, when a missing line is certain; such errors carry no
  // line number. A family made by a sample alone gets both.
  for (const Family& f : out.families) {
    if (!f.hasType) out.errors.push_back(f.name + " has no TYPE");
    if (!f.hasHelp) out.errors.push_back(f.name + " has no HELP");
  }
  return out;
}

}  // namespace metrics_test
