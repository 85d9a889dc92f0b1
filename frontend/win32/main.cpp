// korvel.exe: the arguments as Windows gives them (UTF-16), the answers that need no run, then the
// program, with its window or, with --headless, without one.
#include <windows.h>
// After windows.h:
#include <shellapi.h>

#include <optional>
#include <string>
#include <vector>

#include "app/Options.h"
#include "frontend/win32/StartersConsole.h"
#include "frontend/win32/Windowed.h"
#include "frontend/win32/Windowless.h"
#include "platform/ThreadStack.h"
#include "platform/windows/Wide.h"

int main() {
  // The first thread's stack as the others': what Wine wrote below main's frame goes back.
  platform::giveBackUnusedStack();
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(platform::windows::narrow(argv[i]));
  LocalFree(argv);
  frontend::win32::useStartersConsole();
  app::Options options = app::parseOptions(args);
  if (const std::optional<int> code = app::answerWithoutRunning(options)) return *code;
  if (options.headless) return frontend::win32::runWithoutWindow(options);
  return frontend::win32::runWithWindow(options);
}
