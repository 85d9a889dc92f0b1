#pragma once
// The files an installation holds, relative to its prefix.
#include <filesystem>
#include <string>
#include <vector>

namespace headless_test {

// The desktop entry is named after the program's AppStream id.
inline const std::string kDesktopEntry = "share/applications/com.example.korvel.companion.desktop";
inline const std::string kMetainfo = "share/metainfo/com.example.korvel.companion.metainfo.xml";

inline std::vector<std::string> installedFiles(const std::string& sourceDir) {
  std::vector<std::string> files = {"bin/korvel", "bin/korvel-headless", kDesktopEntry, kMetainfo, "lib/systemd/user/korvel.service",
                                    "share/icons/hicolor/scalable/apps/korvel.svg",
                                    "share/man/man1/korvel.1.gz", "share/man/man1/korvel-headless.1.gz",
                                    "share/doc/korvel/copyright", "share/doc/korvel/changelog.gz",
                                    "share/korvel/polkit/50-korvel-reboot.rules"};
  for (int size : {16, 24, 32, 48, 64, 128, 256})
    files.push_back("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/korvel.png");
  // The device rule comes with the rule file in the tree.
  if (std::filesystem::exists(sourceDir + "/packaging/udev/70-korvel.rules"))
    files.push_back("lib/udev/rules.d/70-korvel.rules");
  return files;
}

}  // namespace headless_test
