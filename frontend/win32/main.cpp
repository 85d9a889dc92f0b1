// korvel.exe: the arguments as Windows gives them (UTF-16), the answers that need no run, then the
// program, with its window or, with --headless, without one.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "app/Options.h"
#include "frontend/win32/StartersConsole.h"
#include "frontend/win32/Windowed.h"
#include "frontend/win32/Windowless.h"
#include "platform/ThreadStack.h"
#include "platform/windows/Wide.h"

// The arguments as UTF-16 from the C runtime (wmain), which splits the command line as
// CommandLineToArgvW does for these options, without loading shell32 for it.
int wmain(int argc, wchar_t** argv) {
  // The first thread's stack as the others': what Wine wrote below main's frame goes back.
  platform::giveBackUnusedStack();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(platform::windows::narrow(argv[i]));
  frontend::win32::useStartersConsole();
  app::Options options = app::parseOptions(args);
  if (const std::optional<int> code = app::answerWithoutRunning(options)) return *code;
  if (options.headless) return frontend::win32::runWithoutWindow(options);
  return frontend::win32::runWithWindow(options);
}
