#include "device/HidChooser.h"

namespace device {

THID::THID() {
  DevListBox.onClick = [this] {
    if (onDevListBoxClick) onDevListBoxClick();
  };
  Button1.onClick = [this] { Button1Click(); };
}

}  // namespace device
