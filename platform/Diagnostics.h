#pragma once
// Warnings of the platform layer that the user should see (a service that cannot work here).
// They go to standard error, or wherever the front end sends its log.
#include <functional>
#include <string>

namespace platform {

using WarningSink = std::function<void(const std::string& text)>;
// Sends the warnings to `sink` from now on; an empty sink restores standard error. Set it before
// the services start: the sink may be called from any thread.
void setWarningSink(WarningSink sink);
void warn(const std::string& text);

}  // namespace platform
