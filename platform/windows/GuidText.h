#pragma once
// A GUID as text in the registry's form, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with capital
// hex digits, and back. ole32 has both (StringFromGUID2, CLSIDFromString), but loading it at the
// start for them alone costs much: under Wine it cannot have its own address (a library loaded
// before it holds part of it), so its code is moved and copied into the program's own memory
// (0.8 MB).
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform::windows {

std::string guidText(const GUID& guid);
// Only that form, either case; anything else is no GUID.
std::optional<GUID> guidFromText(std::string_view text);

}  // namespace platform::windows
