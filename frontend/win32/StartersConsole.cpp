#include "frontend/win32/StartersConsole.h"

#include <windows.h>

#include <cstdio>

namespace frontend::win32 {
namespace {

bool leadsSomewhere(DWORD which) {
  const HANDLE h = GetStdHandle(which);
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void useStartersConsole() {
  // The C runtime buffers standard error when it leads to a file or a pipe; the trace's lines
  // must be out when they happen, whole, and not only when the program ends.
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  const bool out = leadsSomewhere(STD_OUTPUT_HANDLE), err = leadsSomewhere(STD_ERROR_HANDLE);
  if (out && err) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  // Unbuffered, as a console's streams are: trace lines of several threads go out whole and at once.
  if (!out && std::freopen("CONOUT$", "w", stdout)) std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (!err && std::freopen("CONOUT$", "w", stderr)) std::setvbuf(stderr, nullptr, _IONBF, 0);
  SetConsoleOutputCP(CP_UTF8);
}

}  // namespace frontend::win32
