#pragma once
// A fresh folder of its own under the system's temporary folder, on every platform.
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace korvel_test {

inline std::filesystem::path makeTempDir(const std::string& prefix) {
  std::random_device random;
  std::error_code ec;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(random()));
    if (std::filesystem::create_directory(dir, ec)) return dir;
  }
  throw std::runtime_error("no temporary folder for " + prefix);
}

}  // namespace korvel_test
