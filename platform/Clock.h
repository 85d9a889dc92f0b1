#pragma once
#include <string>

namespace platform {

struct LocalDateTime {
  int year = 2000;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The local wall clock and the user's regional formats.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalDateTime now() const = 0;
  // The date in the user's short date format (21.12.2024 under a Russian locale).
  virtual std::string shortDate(const LocalDateTime& t) const = 0;
  // The decimal separator of the user's number format ("," under a Russian locale).
  virtual std::string decimalSeparator() const = 0;
};

}  // namespace platform
