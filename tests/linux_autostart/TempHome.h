#pragma once
// A temporary folder for one test, and the environment variables a test sets, put back after it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace linux_test {

class TempHomeTest : public ::testing::Test {
 protected:
  TempHomeTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-home-XXXXXX").string();
    root = mkdtemp(pattern.data());
  }
  ~TempHomeTest() override {
    for (const auto& [name, value] : saved_)
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  void setEnv(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }

  std::filesystem::path root;

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace linux_test
