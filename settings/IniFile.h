#pragma once
#include <string>

namespace settings {

// The settings file.
class IniFile {
 public:
  explicit IniFile(std::string path) : path_(std::move(path)) {}

 private:
  std::string path_;
};

}  // namespace settings
