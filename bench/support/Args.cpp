#include "bench/support/Args.h"

namespace bench {
namespace {

[[noreturn]] void refuse(const char* usage, const std::string& why) {
  std::fprintf(stderr, "%s\nusage: %s\n", why.c_str(), usage);
  std::exit(2);
}

}  // namespace

Args::Args(int argc, char** argv, std::set<std::string> flags, std::set<std::string> numbers, const char* usage) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") refuse(usage, "");
    if (flags.count(arg)) {
      given_.insert(arg);
    } else if (numbers.count(arg)) {
      if (i + 1 >= argc) refuse(usage, arg + " needs a number");
      char* end = nullptr;
      const long value = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || value <= 0) refuse(usage, arg + " needs a positive number");
      numbers_.emplace_back(arg, value);
    } else {
      refuse(usage, "unknown option " + arg);
    }
  }
}

long Args::number(const std::string& name, long otherwise) const {
  for (const auto& [n, v] : numbers_)
    if (n == name) return v;
  return otherwise;
}

}  // namespace bench
