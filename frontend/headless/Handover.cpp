#include "frontend/headless/Handover.h"

#include <unistd.h>

#include <filesystem>
#include <vector>

namespace frontend::headless {

std::string headlessProgramPath() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return (self.parent_path() / "korvel-headless").string();
}

void handOver(int argc, char** argv) {
  const std::string program = headlessProgramPath();
  if (program.empty() || access(program.c_str(), X_OK) != 0) return;
  std::vector<char*> args;
  args.push_back(const_cast<char*>(program.c_str()));
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execv(program.c_str(), args.data());
}

}  // namespace frontend::headless
