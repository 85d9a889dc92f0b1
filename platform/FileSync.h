#pragma once
// Makes what the program wrote survive a hard reset, which is how this program's machines end by
// design: a file's bytes are on the disk before it is renamed over the one it replaces, and the
// rename is on the disk once its folder has been synced.
#include <cstdio>
#include <string>

namespace platform {

class FileSync {
 public:
  virtual ~FileSync() = default;
  // Flushes `file` (open for writing) and waits until its bytes are on the disk.
  virtual bool syncFile(std::FILE* file) = 0;
  // Waits until the entries of the folder `dir` (a rename into it) are on the disk.
  virtual bool syncFolder(const std::string& dir) = 0;
};

}  // namespace platform
