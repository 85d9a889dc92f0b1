// Refused writes on Windows: the read-only attribute of a file, and for a folder (whose read-only
// attribute keeps no file out) an access list that lets everyone read and list it, and no more.
#include <windows.h>
// After windows.h:
#include <sddl.h>

#include "../SettingsFixture.h"

namespace settings_test {
namespace fs = std::filesystem;

namespace {
bool refusesWrites(const fs::path& path) {
  const bool folder = fs::is_directory(path);
  const fs::path probe = folder ? path / "probe" : path;
  const HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, folder ? CREATE_NEW : OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return true;
  CloseHandle(h);
  if (folder) DeleteFileW(probe.c_str());
  return false;
}

// Replaces the folder's access list by the one `sddl` describes. (Wine applies the list of
// SetFileSecurityW to the folder's Unix modes; its SetNamedSecurityInfoW reports success and
// changes nothing.)
void setFolderAccess(const fs::path& folder, const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr)) return;
  SetFileSecurityW(folder.c_str(), DACL_SECURITY_INFORMATION, sd);
  LocalFree(sd);
}
}  // namespace

bool makeUnwritable(const fs::path& path) {
  if (fs::is_directory(path)) {
    setFolderAccess(path, L"D:P(A;OICI;GRGX;;;WD)");
  } else {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(path.c_str(), attributes | FILE_ATTRIBUTE_READONLY);
  }
  return refusesWrites(path);
}

void makeWritable(const fs::path& path) {
  if (fs::is_directory(path)) {
    setFolderAccess(path, L"D:P(A;OICI;GA;;;WD)");
    return;
  }
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
}

}  // namespace settings_test
