#pragma once
// The files an installation holds, relative to its prefix, by the package that carries them.
#include <filesystem>
#include <string>
#include <vector>

namespace headless_test {

// The desktop entry is named after the program's AppStream id.
inline const std::string kDesktopEntry = "share/applications/com.example.korvel.companion.desktop";
inline const std::string kMetainfo = "share/metainfo/com.example.korvel.companion.metainfo.xml";

// korvel-headless: the program without a window and its metrics module, the device rule, the
// units, the system user.
inline std::vector<std::string> headlessFiles(const std::string& sourceDir) {
  std::vector<std::string> files = {"bin/korvel-headless", KORVEL_METRICS_MODULE_DIR "/korvel-metrics.so",
                                    "lib/systemd/user/korvel.service",
                                    "lib/systemd/system/korvel-headless.service", "lib/sysusers.d/korvel-headless.conf",
                                    "share/polkit-1/rules.d/70-korvel-headless.rules",
                                    "share/korvel/polkit/50-korvel-reboot.rules", "share/man/man1/korvel-headless.1.gz",
                                    "share/doc/korvel-headless/copyright", "share/doc/korvel-headless/changelog.gz",
                                    "share/lintian/overrides/korvel-headless"};
  // The device rule comes with the rule file in the tree.
  if (std::filesystem::exists(sourceDir + "/packaging/udev/70-korvel.rules"))
    files.push_back("lib/udev/rules.d/70-korvel.rules");
  return files;
}

// korvel: the window program, its desktop entry, metadata and icons.
inline std::vector<std::string> windowFiles() {
  std::vector<std::string> files = {"bin/korvel", kDesktopEntry, kMetainfo, "share/icons/hicolor/scalable/apps/korvel.svg",
                                    "share/man/man1/korvel.1.gz", "share/doc/korvel/copyright",
                                    "share/doc/korvel/changelog.gz"};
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
