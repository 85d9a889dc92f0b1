#pragma once
#include <array>

namespace watch {

// The host list's preset entries after "Выключен": the loopback host and well-known public
// resolvers and sites a user may want to watch.
inline constexpr std::array<const char*, 6> kPresetHosts = {"localhost", "8.8.8.8", "1.1.1.1",
                                                            "9.9.9.9",   "ya.ru",   "google.com"};

}  // namespace watch
