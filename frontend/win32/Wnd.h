#pragma once
// The one base type of every window of the front end: it owns its HWND, routes the window's
// messages to itself (a window of the front end's own class, or a control of a system class that
// it subclasses) and gets back the notifications that its parent receives for it (WM_COMMAND,
// WM_NOTIFY, WM_DRAWITEM). Text crosses the type's interface as UTF-8 and Windows as UTF-16.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace frontend::win32 {

class Wnd {
 public:
  Wnd() = default;
  Wnd(const Wnd&) = delete;
  Wnd& operator=(const Wnd&) = delete;
  virtual ~Wnd();

  HWND hwnd() const { return hwnd_; }
  // The object of a window made by this front end, or null.
  static Wnd* fromHwnd(HWND hwnd);

  void setVisible(bool visible);
  bool visible() const;
  void setEnabled(bool enabled);
  void setText(std::string_view utf8);
  std::string text() const;
  void setBounds(const RECT& r);
  void setFont(HFONT font);
  void toTop();  // above its siblings

  // While a Quiet lives, what the control reports is the program's own doing (a repaint from the
  // model) and reaches no callback.
  class Quiet {
   public:
    explicit Quiet(Wnd& w) : w_(w) { ++w_.quiet_; }
    ~Quiet() { --w_.quiet_; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

   private:
    Wnd& w_;
  };
  bool quiet() const { return quiet_ > 0; }

  // A notification from the window's parent about this control.
  virtual void onCommand(WORD /*code*/) {}
  virtual std::optional<LRESULT> onNotify(NMHDR* /*header*/) { return std::nullopt; }
  virtual bool onDrawItem(const DRAWITEMSTRUCT& /*item*/) { return false; }
  // Every message of the window first; an answer ends its handling.
  virtual std::optional<LRESULT> onMessage(UINT /*msg*/, WPARAM /*wp*/, LPARAM /*lp*/) { return std::nullopt; }

  // The module's instance: the program, whose resources hold the pictures.
  static HINSTANCE instance();

 protected:
  // Child windows are made visible, as in a dialog: what the model hides, its binding hides.
  // A control of a system window class (BUTTON, LISTBOX ...), subclassed.
  bool createControl(const wchar_t* className, DWORD style, DWORD exStyle, HWND parent, const RECT& r,
                     std::string_view text, HFONT font);
  // A window of the front end's own class: top-level when `parent` is null (then `owner` is
  // its owner window), else a child.
  bool createOwn(DWORD style, DWORD exStyle, HWND parent, const RECT& r, std::string_view text, HWND owner = nullptr);
  // Default handling, for the onMessage of a subclassed control that answers itself.
  LRESULT callDefault(UINT msg, WPARAM wp, LPARAM lp);

 private:
  static LRESULT CALLBACK ownProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK controlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void unsubclass();
  LRESULT route(UINT msg, WPARAM wp, LPARAM lp, bool own);

  static thread_local Wnd* creating_;
  HWND hwnd_ = nullptr;
  int quiet_ = 0;
  // The control's own window procedure, which the subclass passes on to; null for a window of
  // the own class.
  WNDPROC classProc_ = nullptr;
};

// A parent's share of its children's messages: WM_COMMAND, WM_NOTIFY and WM_DRAWITEM go back to
// the control that sent them. Nothing when the message is not one of these or no control takes it.
std::optional<LRESULT> reflect(UINT msg, WPARAM wp, LPARAM lp);

std::wstring wide(std::string_view utf8);
std::string utf8(std::wstring_view text);

}  // namespace frontend::win32
