#pragma once
// A function of a Windows library that the program loads on the function's first call rather than
// at its start: shell32 and comdlg32 bring five more libraries with them (shlwapi, shcore,
// winspool, compstui), which every start would load before the watchdog's first link for a
// notification-area icon made after it, a save dialog and a browser the user may never ask for.
// The library comes only from the system folder, never from the program's own or the current one,
// and stays loaded for the rest of the run. Null when the system has no such function.
#include <windows.h>

namespace platform::windows {

template <typename Function>
Function* lateBound(const wchar_t* library, const char* name) {
  HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module) return nullptr;
  // Through void*: GetProcAddress's one pointer type stands for every function's.
  return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace platform::windows
