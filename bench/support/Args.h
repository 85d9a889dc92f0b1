#pragma once
// The benches' command lines: "--name" flags and "--name N" numbers, nothing else.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace bench {

class Args {
 public:
  // `flags` and `numbers` are the options the bench knows; anything else ends it with `usage`.
  Args(int argc, char** argv, std::set<std::string> flags, std::set<std::string> numbers, const char* usage);
  bool flag(const std::string& name) const { return given_.count(name) > 0; }
  long number(const std::string& name, long otherwise) const;

 private:
  std::set<std::string> given_;
  std::vector<std::pair<std::string, long>> numbers_;
};

}  // namespace bench
