#include "metrics/TextExposition.h"

#include <charconv>
#include <cmath>

namespace metrics {

namespace {

// A label value or a help text: backslash and line break escaped, and in a label value the
// double quote too.
void appendEscaped(std::string& out, const std::string& text, bool quoted) {
  for (const char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '"' && quoted) out += "\\\"";
    else out += c;
  }
}

// 16 significant digits, the shortest of fixed and exponent form, a point whatever the locale:
// as a C++ stream in the classic locale writes it at that precision.
void appendValue(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "Nan";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-Inf" : "+Inf";
    return;
  }
  char digits[32];
  const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 16);
  out.append(digits, r.ptr);
}

}  // namespace

std::string textExposition(const std::vector<MetricFamily>& families) {
  std::string out;
  for (const MetricFamily& family : families) {
    if (!family.help.empty()) {
      out += "# HELP " + family.name + " ";
      appendEscaped(out, family.help, false);
      out += "\n";
    }
    out += "# TYPE " + family.name + (family.type == MetricType::Counter ? " counter\n" : " gauge\n");
    for (const MetricSample& sample : family.samples) {
      out += family.name;
      if (!sample.labels.empty()) {
        out += "{";
        for (size_t i = 0; i < sample.labels.size(); ++i) {
          if (i) out += ",";
          out += sample.labels[i].first + "=\"";
          appendEscaped(out, sample.labels[i].second, true);
          out += "\"";
        }
        out += "}";
      }
      out += " ";
      appendValue(out, sample.value);
      out += "\n";
    }
  }
  return out;
}

}  // namespace metrics
