// Prints what korvel.exe's windows show: one line per control, "class: text", with each list
// box line and whether a box is ticked, in UTF-8. The program's windows are found by their class.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

void print(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), utf8.data(), n, nullptr, nullptr);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fputc('\n', stdout);
}

std::wstring textOf(HWND w) {
  wchar_t text[512] = {};
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(w, WM_GETTEXT, 512, LPARAM(text), SMTO_ABORTIFHUNG, 2000, &ignored);
  return text;
}

BOOL CALLBACK control(HWND w, LPARAM) {
  wchar_t cls[64] = {};
  GetClassNameW(w, cls, 64);
  const std::wstring kind = cls;
  std::wstring line = kind + L": " + textOf(w);
  if (kind == L"Button" && (GetWindowLongW(w, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX)
    line += SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED ? L" [ticked]" : L" [clear]";
  print(line);
  if (kind == L"ListBox") {
    const LRESULT count = SendMessageW(w, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      const LRESULT length = SendMessageW(w, LB_GETTEXTLEN, WPARAM(i), 0);
      if (length < 0) continue;
      std::wstring item(size_t(length) + 1, L'\0');
      SendMessageW(w, LB_GETTEXT, WPARAM(i), LPARAM(item.data()));
      item.resize(size_t(length));
      print(L"ListBox item: " + item);
    }
  }
  return TRUE;
}

BOOL CALLBACK topLevel(HWND w, LPARAM) {
  wchar_t cls[64] = {};
  GetClassNameW(w, cls, 64);
  if (std::wstring(cls) != L"KorvelWindow") return TRUE;
  print(L"window: " + textOf(w));
  EnumChildWindows(w, control, 0);
  return TRUE;
}

}  // namespace

int main() {
  _setmode(_fileno(stdout), _O_BINARY);  // lines end in \n alone, as the reader expects
  EnumWindows(topLevel, 0);
  return 0;
}
