// Refused writes on Linux: modes for a user, the immutable flag for root, whom modes do not stop.
#include "tests/support/Unwritable.h"

#include "../SettingsFixture.h"

namespace settings_test {

bool makeUnwritable(const std::filesystem::path& path) { return korvel_test::makeUnwritable(path); }
void makeWritable(const std::filesystem::path& path) { korvel_test::makeWritable(path); }

}  // namespace settings_test
