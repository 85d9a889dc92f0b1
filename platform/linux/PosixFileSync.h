#pragma once
// fsync of a file and of a folder.
#include "platform/FileSync.h"

namespace platform::linux_ {

class PosixFileSync : public FileSync {
 public:
  bool syncFile(std::FILE* file) override;
  bool syncFolder(const std::string& dir) override;
};

}  // namespace platform::linux_
