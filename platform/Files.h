#pragma once
// Files named by UTF-8 paths, as the program's strings hold them. Windows opens files by UTF-16
// names only; the rest of the program never sees the difference.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/FileSync.h"

namespace platform {

// A path from its UTF-8 text, and back.
std::filesystem::path pathFromUtf8(std::string_view utf8);
std::string utf8FromPath(const std::filesystem::path& path);

// std::fopen for a path of any characters; null with errno set when it fails.
std::FILE* openFile(const std::filesystem::path& path, const char* mode);

// Replaces the file `target` by `bytes` in one step: they are written to a new file beside it,
// flushed to the disk through `sync`, and the new file is moved over the old one, taking over its
// permissions; then the folder holding the move is synced. False when the folder, the file system
// or the disk refuses; the stored file is then unchanged, and `why` (when given) says which step
// failed and the system's reason. The new file is made under a name nobody else has (never
// opening a file or link that is already there), so the one name that is replaced is `target`'s.
bool replaceFile(const std::filesystem::path& target, std::string_view bytes, FileSync& sync,
                 std::string* why = nullptr);

}  // namespace platform
