#include "watch/ProbeLines.h"

#include <charconv>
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
  // to_chars ignores the process locale (the toolkit may have set a Russian one), so the only
  // separator in the result is the one asked for.
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15).ptr;
  std::string digits(buf, end);
  std::string exponent;
  if (const auto e = digits.find('e'); e != std::string::npos) {
    // "1.5e-07" is written "1.5E-7": no plus sign, no leading zeros in the exponent.
    exponent = "E" + std::to_string(std::atoi(digits.c_str() + e + 1));
    digits.resize(e);
  }
  if (const auto point = digits.find('.'); point != std::string::npos)
    digits.replace(point, 1, decimalSeparator);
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
