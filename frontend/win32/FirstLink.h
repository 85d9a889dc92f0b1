#pragma once
// The watchdog's first link before the windows are made. Making the main window's some forty
// controls takes a third of a second under Wine, and the first discovery pass, posted by the
// start, used to wait behind it; so did the first Heartbeat. Run between the program's start and
// the windows, this runs the loop until that pass has run and, when it linked a watchdog, until
// the first link tick has written its frames (at most `boundMs`); the windows then render the
// model as it is by then. With start-up error boxes it does nothing: they open over the window,
// as before.
#include <cstdint>

namespace app {
class TMainForm;
}
namespace platform {
class EventLoop;
}

namespace frontend::win32 {

void linkBeforeTheWindows(platform::EventLoop& loop, const app::TMainForm& model, int64_t boundMs = 250);

}  // namespace frontend::win32
