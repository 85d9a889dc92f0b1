#pragma once
// Flushes a written file to the disk through its Windows handle. A folder needs no flush on
// Windows: the move that replaces a file is written through by the file system itself.
#include "platform/FileSync.h"

namespace platform::windows {

class FlushFileSync : public FileSync {
 public:
  bool syncFile(std::FILE* file) override;
  bool syncFolder(const std::string& dir) override;
};

}  // namespace platform::windows
