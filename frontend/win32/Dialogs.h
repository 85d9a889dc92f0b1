#pragma once
// The program's two other windows: the device chooser THID, shown as a modal dialog, and the
// countdown window TTool, above the other windows while shown, Esc pressing its Cancel button
// and its close box hiding it.
#include <memory>

#include "device/HidChooser.h"
#include "frontend/win32/Binding.h"
#include "frontend/win32/Design.h"
#include "frontend/win32/Win32Desktop.h"
#include "watch/ToolForm.h"

namespace frontend::win32 {

class HidDialog : public Wnd {
 public:
  HidDialog(device::THID& model, Win32Desktop& desktop, HWND owner, int dpi = 0);
  ~HidDialog() override;
  Bindings& bindings() { return bindings_; }
  std::optional<LRESULT> onMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void syncForm();
  device::THID& m_;
  Design design_;
  Bindings bindings_;
};

class ToolWindow : public Wnd {
 public:
  ToolWindow(watch::TTool& model, Win32Desktop& desktop, int dpi = 0);
  ~ToolWindow() override;
  Bindings& bindings() { return bindings_; }
  std::optional<LRESULT> onMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void syncForm();
  watch::TTool& m_;
  Win32Desktop& desktop_;
  Design design_;
  Bindings bindings_;
  int raiseCount_ = 0;
};

// The outer size of a window of `style` whose client area is `client` at `dpi`.
SIZE outerSize(SIZE client, DWORD style, DWORD exStyle, int dpi);
// Corrects a window's size so that its client area is `client`.
void fitClient(HWND hwnd, SIZE client);

}  // namespace frontend::win32
