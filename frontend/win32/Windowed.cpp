#include "frontend/win32/Windowed.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>

#include "app/HealthPage.h"
#include "app/Program.h"
#include "frontend/win32/Dialogs.h"
#include "frontend/win32/FirstLink.h"
#include "frontend/win32/MainWindow.h"
#include "frontend/win32/Win32Desktop.h"
#include "frontend/win32/WindowsServices.h"
#include "metrics/FleetView.h"
#include "platform/windows/CloseMessage.h"
#include "platform/windows/EndSessionMessages.h"
#include "platform/windows/LateBound.h"
#include "platform/windows/MessageLoop.h"

namespace frontend::win32 {

int runWithWindow(const app::Options& options) {
  platform::windows::MessageLoop loop;
  Win32Desktop desktop;
  WindowsServices windowsServices(options, loop, desktop);
  app::Services& services = windowsServices.services();
  // The metrics for an exporter's textfile collector, when the option or KV.ini asks for them.
  metrics::FleetView fleetView(options, services.process, loop,
                               [](const std::string& text) { std::fprintf(stderr, "korvel: %s\n", text.c_str()); });
  services.observer = fleetView.observer();
  app::Program program(services);
  if (!program.start()) return 0;
  fleetView.start(program);

  app::TMainForm& model = *program.MainForm();
  // The end-session query says goodbye to the device when the user asked for it (and ends the
  // program then); the session may always end. Its real end ends the program in order.
  platform::windows::EndSessionMessages endSession(
      loop, [&] { model.WMShutdown(); }, [&] { model.Terminate(); });
  // A close from outside (taskkill, an installer) to any of the program's windows is the main
  // window's close: FormClose, then the end.
  platform::windows::CloseMessage closed(loop, [&] { model.form.close(); });

  linkBeforeTheWindows(loop, model);
  if (loop.quitting()) return 0;
  // The common controls only now: their library's start loads the window theme (some 50 ms under
  // Wine), which the first link need not wait for.
  static auto* const initCommonControls =
      platform::windows::lateBound<decltype(InitCommonControlsEx)>(L"comctl32.dll", "InitCommonControlsEx");
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_TREEVIEW_CLASSES |
                                                                        ICC_TAB_CLASSES | ICC_BAR_CLASSES};
  if (initCommonControls) initCommonControls(&controls);
  // The windows render the model's three windows, in the order the program created them.
  MainWindow window(model, desktop);
  if (!window.hwnd()) {
    std::fprintf(stderr, "korvel: Windows made no window (error %lu)\n", GetLastError());
    return 1;
  }
  HidDialog chooser(*program.HID(), desktop, window.hwnd());
  ToolWindow tool(*program.Tool(), desktop);
  // The health rules' countdown windows, cancelled as the adapter-loss one is.
  watch::HealthWatch& health = *model.Health->watch();
  ToolWindow lowLoadTool(health.lowLoadTool(), desktop);
  ToolWindow hotTool(health.hotTool(), desktop);
  health.setAfterReading([&fleetView, &health] { fleetView.updateHealth(health); });
  loop.run();
  health.setAfterReading(nullptr);
  fleetView.stop();
  return 0;
}

}  // namespace frontend::win32
