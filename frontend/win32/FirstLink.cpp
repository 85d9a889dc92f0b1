#include "frontend/win32/FirstLink.h"

#include <memory>

#include "app/MainForm.h"
#include "platform/EventLoop.h"

namespace frontend::win32 {

void linkBeforeTheWindows(platform::EventLoop& loop, const app::TMainForm& model, int64_t boundMs) {
  if (model.errorBoxesAtStart()) return;
  // Posted after the start's own work, the first discovery pass among it; shared, for past the
  // bound it runs when this is gone.
  const auto passRan = std::make_shared<bool>(false);
  loop.post([passRan] { *passRan = true; });
  const int64_t until = loop.nowMs() + boundMs;
  auto settled = [&] { return *passRan && !(model.DeviceLinked && model.SettingsQueryPending); };
  while (!settled() && !loop.quitting() && loop.nowMs() < until) loop.processEventsFor(1);
}

}  // namespace frontend::win32
