#include "device/HidChooser.h"

namespace device {

THID::THID() {
  DevListBox.onClick = [this] {
    if (onDevListBoxClick) onDevListBoxClick();
  };
  Button1.onClick = [this] { Button1Click(); };
}

std::string HeldElsewhereEntry(const std::string& product) { return product + " (занят другой программой)"; }

std::string HeldElsewhereStatus(const platform::HidHolder& holder) {
  // The status line has room for about forty letters: the program's pid and user, or the words.
  std::string who;
  if (holder.pid) who = "PID " + std::to_string(*holder.pid);
  if (holder.user) who += (who.empty() ? "" : ", ") + *holder.user;
  return who.empty() ? "Прибор занят другой программой." : "Прибор занят: " + who + ".";
}

}  // namespace device
