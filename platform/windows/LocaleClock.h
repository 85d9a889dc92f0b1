#pragma once
// Local time, with the user's short date format and decimal separator from the user's locale.
#include "platform/Clock.h"

namespace platform::windows {

class LocaleClock : public Clock {
 public:
  LocalDateTime now() const override;
  std::string shortDate(const LocalDateTime& t) const override;
  std::string decimalSeparator() const override;
};

}  // namespace platform::windows
