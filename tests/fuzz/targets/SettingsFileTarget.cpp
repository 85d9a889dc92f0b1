#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FuzzTargets.h"
#include "LinkRig.h"
#include "settings/IniFile.h"

namespace fuzz {

void settingsFile(const uint8_t* data, size_t size) {
  linktest::LinkRig rig;
  const std::filesystem::path ini = std::filesystem::path(rig.process.dir) / "KV.ini";
  std::ofstream(ini, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Start-up reads every setting, sets the boxes and stores the true ones again.
  rig.start();
  rig.loop.drain();
  rig.endProgram();
  // A setting written into whatever the file holds reads back as written, in the next run too.
  settings::IniFile file(ini.string());
  file.writeString("CH_Card", "CheckboxVal", "1");
  if (file.readString("CH_Card", "CheckboxVal") != "1") std::abort();
  if (file.save(rig.fileSync) && settings::IniFile(ini.string()).readString("CH_Card", "CheckboxVal") != "1") std::abort();
}

}  // namespace fuzz
