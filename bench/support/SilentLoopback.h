#pragma once
// A loopback network where echo requests go unanswered, so that the program's probe waits its
// whole timeout: the process moves into a network namespace of its own (as root, or through a
// user namespace otherwise), brings its loopback interface up and tells that namespace's kernel
// to ignore echo requests. No packet ever leaves the namespace. Call it before any thread starts.
#include <optional>
#include <string>

namespace bench {

// An address in the namespace's loopback net that never answers an echo.
inline constexpr const char* kSilentHost = "127.0.0.2";

// Nothing when the namespace is ready; otherwise what failed.
std::optional<std::string> enterSilentLoopback();

}  // namespace bench
