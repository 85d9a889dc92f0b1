#pragma once
// The lines of the probe list, one per probe tick.
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace watch {

// `value` in the general format: the shortest form with at most 15 significant digits, fixed
// point unless the decimal exponent is below -4 or reaches 15 ("0,0001" but "1E-5"; "1E15"), with
// `decimalSeparator` in place of the point.
std::string formatGeneral(double value, std::string_view decimalSeparator);

// host + " " + average + " mc [ " + h:m + " ] " + d/m/yy, the year less 2000.
std::string probeSuccessLine(const std::string& host, double averageMs, const platform::LocalDateTime& at,
                             std::string_view decimalSeparator);
// " Нет доступа " + host + h:m + " ] " + d/m/yy: the host runs straight into the hour and the
// time has no opening bracket, as the list has always shown it.
std::string probeFailureLine(const std::string& host, const platform::LocalDateTime& at);

}  // namespace watch
