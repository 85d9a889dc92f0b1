#include "platform/Diagnostics.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {
std::mutex g_mutex;
WarningSink g_sink;
}  // namespace

void setWarningSink(WarningSink sink) {
  std::lock_guard lock(g_mutex);
  g_sink = std::move(sink);
}

void warn(const std::string& text) {
  std::lock_guard lock(g_mutex);
  if (g_sink) {
    g_sink(text);
    return;
  }
  const std::string line = "korvel: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace platform
