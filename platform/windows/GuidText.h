#pragma once
// A GUID as text in the registry's form, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with capital
// hex digits, and back. ole32 has both (StringFromGUID2, CLSIDFromString), but it is the largest
// library the program would load for nothing else, and Wine must move it from its address and
// copy its code into the program's own memory (0.8 MB) to load it.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform::windows {

std::string guidText(const GUID& guid);
// Only that form, either case; anything else is no GUID.
std::optional<GUID> guidFromText(std::string_view text);

}  // namespace platform::windows
