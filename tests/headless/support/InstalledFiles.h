#pragma once
// The files an installation holds, relative to its prefix, by the package that carries them.
#include <filesystem>
#include <string>
#include <vector>

namespace headless_test {

// korvel-headless: the program without a window, the device rule, the units, the system user.
inline std::vector<std::string> headlessFiles(const std::string& sourceDir) {
  std::vector<std::string> files = {"bin/korvel-headless", "lib/systemd/user/korvel.service",
                                    "lib/systemd/system/korvel-headless.service", "lib/sysusers.d/korvel-headless.conf",
                                    "share/polkit-1/rules.d/70-korvel-headless.rules"};
  // The device rule comes with the rule file in the tree.
  if (std::filesystem::exists(sourceDir + "/packaging/udev/70-korvel.rules"))
    files.push_back("lib/udev/rules.d/70-korvel.rules");
  return files;
}

// korvel: the window program, its desktop entry and icons.
inline std::vector<std::string> windowFiles() {
  std::vector<std::string> files = {"bin/korvel", "share/applications/korvel.desktop",
                                    "share/icons/hicolor/scalable/apps/korvel.svg"};
  for (int size : {16, 24, 32, 48, 64, 128, 256})
    files.push_back("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/korvel.png");
  return files;
}

inline std::vector<std::string> installedFiles(const std::string& sourceDir) {
  std::vector<std::string> files = headlessFiles(sourceDir);
  for (std::string& file : windowFiles()) files.push_back(std::move(file));
  return files;
}

}  // namespace headless_test
