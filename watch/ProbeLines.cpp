#include "watch/ProbeLines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace watch {

namespace {
// The time and date part shared by both lines: "h:m ] d/m/yy", numbers without leading zeros.
std::string stamp(const platform::LocalDateTime& at) {
  return std::to_string(at.hour) + ":" + std::to_string(at.minute) + " ] " + std::to_string(at.day) + "/" +
         std::to_string(at.month) + "/" + std::to_string(at.year - 2000);
}
}  // namespace

std::string formatGeneral(double value, std::string_view decimalSeparator) {
  // "%.15g" is what to_chars gives with 15 digits, but std::to_chars of a double brings the
  // maths library into the program without a window for one rounding-mode call (resident memory
  // on a small machine). printf writes the process locale's separator (the toolkit may have set a
  // Russian one, of one or more bytes): whatever stands between the digits is the separator, and
  // it becomes the one asked for.
  char buf[64];
  const int n = std::snprintf(buf, sizeof buf, "%.15g", value);
  const std::string printed(buf, n > 0 ? std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1) : 0);
  if (!std::isfinite(value)) return printed;
  std::string digits;
  std::string exponent;
  bool separated = false;
  for (size_t i = 0; i < printed.size(); ++i) {
    const char c = printed[i];
    if (c == 'e') {
      // "1.5e-07" is written "1.5E-7": no plus sign, no leading zeros in the exponent.
      exponent = "E" + std::to_string(std::atoi(printed.c_str() + i + 1));
      break;
    }
    if ((c >= '0' && c <= '9') || c == '-') {
      digits += c;
    } else if (!separated) {
      digits += decimalSeparator;
      separated = true;
    }
  }
  return digits + exponent;
}

std::string probeSuccessLine(const std::string& host, double averageMs, const platform::LocalDateTime& at,
                             std::string_view decimalSeparator) {
  return host + " " + formatGeneral(averageMs, decimalSeparator) + " mc [ " + stamp(at);
}

std::string probeFailureLine(const std::string& host, const platform::LocalDateTime& at) {
  return " Нет доступа " + host + stamp(at);
}

}  // namespace watch
