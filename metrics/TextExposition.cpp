#include "metrics/TextExposition.h"

#include <cmath>
#include <cstdio>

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

// 16 significant digits, the shorter of fixed and exponent form, with a point: as a C++ stream in
// the classic locale writes it at that precision. printf writes the process locale's separator
// (one or more bytes: a Russian locale's comma), so whatever stands between the digits becomes the
// point. (std::to_chars at a precision would bring its tables, hundreds of KB, into korvel.exe.)
void appendValue(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "Nan";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-Inf" : "+Inf";
    return;
  }
  char printed[64];
  const int n = std::snprintf(printed, sizeof printed, "%.16g", value);
  bool separated = false;
  for (int i = 0; i < n && i < static_cast<int>(sizeof printed) - 1; ++i) {
    const char c = printed[i];
    const bool ours = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e';
    if (ours) {
      out += c;
    } else if (!separated) {
      out += '.';
      separated = true;
    }
  }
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
