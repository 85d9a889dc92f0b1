#include "watch/ToolForm.h"

#include <optional>

namespace watch {

TTool::TTool(platform::EventLoop& loop, platform::Reboot& reboot, const ui::ComboBox& rebootChoice)
    : loop_(loop), reboot_(reboot), rebootChoice_(rebootChoice) {
  form.onShow = [this] { FormShow(); };
  // The close box needs no handler: closing this window only hides it, as the cancel button does.
  BitBtn1.onClick = [this] { BitBtn1Click(); };
}

void TTool::FormShow() {
  // The countdown ticks from the window's first showing on: a tick does nothing while the window
  // is hidden, and most runs never show it. Ticking from the start, its grid (the start's, not the
  // link's) would wake the program twice a second apart from the link tick, for nothing.
  if (!Timer1) Timer1 = loop_.createTimer(500, [this] { Timer1Timer(); });
  // A stored choice outside the list leaves it without a selection; no countdown runs then, so the
  // window says what happens: the text of the list's "no action" entry.
  if (rebootChoice_.itemIndex() >= 0)
    StaticText1.setCaption(rebootChoice_.text());
  else
    StaticText1.setCaption(rebootChoice_.count() > 0 ? rebootChoice_.item(0) : std::string());
}

void TTool::Timer1Timer() {
  // The choice is read at every tick: "Нет действий" halts a running countdown.
  if (!form.visible() || rebootChoice_.itemIndex() <= 0 || ProgressBar1.position() >= ProgressBar1.max()) return;
  ProgressBar1.setPosition(ProgressBar1.position() + 1);
  if (ProgressBar1.position() == ProgressBar1.max() - 2) {
    // A refused reboot is not reported: the window closes all the same and the watch goes on.
    RebootWindows();
    form.hide();
  }
}

// Hiding keeps the bar's range and position; only a device notice resets them.
void TTool::BitBtn1Click() { form.hide(); }

void TTool::WMDeviceChange() {
  // Choice i counts (i + 1) * 60 ticks of 500 ms; the reboot comes two ticks before the end.
  ProgressBar1.setRange(0, rebootChoice_.itemIndex() * 60 + 60);
  ProgressBar1.setPosition(0);
}

bool TTool::RebootWindows() {
  // Each request is answered for itself; once one has been accepted the machine is going down,
  // whatever a later one hears. A refusal leaves the watch working as before.
  auto answeredAtOnce = std::make_shared<std::optional<bool>>();
  ++rebootsUnanswered_;
  reboot_.requestReboot([this, window = lifetime_.token(), answeredAtOnce](bool accepted) {
    *answeredAtOnce = accepted;
    if (window.gone()) return;
    if (observer) observer->rebootRequested(accepted);
    --rebootsUnanswered_;
    if (accepted) rebootAccepted_ = true;
  });
  return answeredAtOnce->value_or(false);
}

}  // namespace watch
