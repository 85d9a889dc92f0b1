/*
 * Wraps system controls: setters and getters become window messages, and the notifications that
 * arrive in onCommand become calls of the callback stored by Create. Rows, selection and check
 * state live in the system control and are read back from it, so there is no second copy to keep
 * in step. Notifications are dropped while quiet() holds. ListBox adds state of its own, to join
 * the drawing of many row changes and to report a click that changes no selection.
 */
#include "frontend/win32/Controls.h"

#include <commctrl.h>
#include <windowsx.h>

namespace frontend::win32 {
namespace {

// Serves list boxes and combo boxes alike, since their length and text messages take the same
// arguments. A bad index gives a negative length and so an empty string.
std::wstring itemText(HWND hwnd, UINT lenMsg, UINT textMsg, int i) {
  const LRESULT n = SendMessageW(hwnd, lenMsg, static_cast<WPARAM>(i), 0);
  if (n < 0) return {};
  // The control also writes a terminating null: a text of 5 characters needs 6 places, and the
  // resize below cuts it back to 5.
  std::wstring w(static_cast<size_t>(n) + 1, L'\0');
  SendMessageW(hwnd, textMsg, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(w.data()));
  w.resize(static_cast<size_t>(n));
  return w;
}

// The list's own timer: the end of a held redraw.
constexpr UINT_PTR kHeldRedrawTimer = 1;

// WM_SETCURSOR names the window under the pointer in wParam and the hit area in the low word of
// lParam. TRUE ends the handling, as the default would set the class's arrow again; an empty
// result leaves the message to the default.
std::optional<LRESULT> handCursor(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SETCURSOR && reinterpret_cast<HWND>(wp) == hwnd && LOWORD(lp) == HTCLIENT) {
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
    return TRUE;
  }
  return std::nullopt;
}

}  // namespace

// ---- Button --------------------------------------------------------------------------------
bool Button::Create(const Args& a) {
  onClick_ = a.onClick;
  hand_ = a.handCursor;
  DWORD style = WS_TABSTOP | (a.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | (a.icon ? BS_ICON : 0);
  if (!createControl(L"BUTTON", style, 0, a.place.parent, a.place.rect, a.text, a.place.font)) return false;
  if (a.icon) SendMessageW(hwnd(), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(a.icon));
  return true;
}
void Button::onCommand(WORD code) {
  if (code == BN_CLICKED && !quiet() && onClick_) onClick_();
}
std::optional<LRESULT> Button::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (hand_) return handCursor(hwnd(), msg, wp, lp);
  return std::nullopt;
}

// ---- CheckBox ------------------------------------------------------------------------------
bool CheckBox::Create(const Args& a) {
  onClick_ = a.onClick;
  // BS_CHECKBOX, not BS_AUTOCHECKBOX: the system must not flip the mark on a click, because only
  // setChecked may change it.
  const DWORD style = WS_TABSTOP | BS_CHECKBOX | (a.pushLike ? BS_PUSHLIKE : 0);
  return createControl(L"BUTTON", style, 0, a.place.parent, a.place.rect, a.text, a.place.font);
}
void CheckBox::setChecked(bool on) {
  if (checked() != on) SendMessageW(hwnd(), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}
bool CheckBox::checked() const { return SendMessageW(hwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED; }
void CheckBox::onCommand(WORD code) {
  if (code == BN_CLICKED && !quiet() && onClick_) onClick_();
}

// ---- Label, GroupBox, Rule ----------------------------------------------------------------
bool Label::Create(const Args& a) {
  DWORD style = SS_NOPREFIX | (a.centred ? SS_CENTER : SS_LEFT);
  // The alignment styles are values of one field, not separate flags, so the no-wrap style
  // replaces SS_LEFT instead of being added to it. SS_NOPREFIX shows an ampersand as it is.
  if (!a.wrap && !a.centred) style = SS_NOPREFIX | SS_LEFTNOWORDWRAP;
  if (a.centred && !a.wrap) style |= SS_CENTERIMAGE;  // one line, centred both ways
  return createControl(L"STATIC", style, a.framed ? WS_EX_STATICEDGE : 0, a.place.parent, a.place.rect, a.text,
                       a.place.font);
}

bool GroupBox::Create(const Args& a) {
  return createControl(L"BUTTON", BS_GROUPBOX, 0, a.place.parent, a.place.rect, a.text, a.place.font);
}

std::optional<LRESULT> GroupBox::onMessage(UINT msg, WPARAM wp, LPARAM) {
  if (msg != WM_ERASEBKGND) return std::nullopt;
  // The background the parent gives its static controls, as the group's caption has it.
  const HDC dc = reinterpret_cast<HDC>(wp);
  // The parent answers with the brush it uses for static controls; without one, the button face
  // colour fills in.
  auto brush = reinterpret_cast<HBRUSH>(
      SendMessageW(GetParent(hwnd()), WM_CTLCOLORSTATIC, wp, reinterpret_cast<LPARAM>(hwnd())));
  if (!brush) brush = GetSysColorBrush(COLOR_BTNFACE);
  RECT client;
  GetClientRect(hwnd(), &client);
  FillRect(dc, &client, brush);
  // Nonzero tells Windows that the background is erased.
  return 1;
}

bool Rule::Create(const Place& p) {
  return createControl(L"STATIC", SS_ETCHEDHORZ, 0, p.parent, p.rect, {}, nullptr);
}

// ---- ListBox -------------------------------------------------------------------------------
bool ListBox::Create(const Args& a) {
  onSelect_ = a.onSelect;
  hand_ = a.handCursor;
  // Without LBS_NOTIFY the list would send no LBN_SELCHANGE and onCommand would never report a
  // pick. LBS_NOINTEGRALHEIGHT keeps the given height instead of rounding it to whole rows. There
  // is no sort style, so indices follow the order of insertion.
  return createControl(L"LISTBOX", WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, WS_EX_CLIENTEDGE,
                       a.place.parent, a.place.rect, {}, a.place.font);
}
std::vector<std::string> ListBox::items() const {
  std::vector<std::string> out;
  const int n = static_cast<int>(SendMessageW(hwnd(), LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) out.push_back(utf8(itemText(hwnd(), LB_GETTEXTLEN, LB_GETTEXT, i)));
  return out;
}
void ListBox::insertRow(int index, std::string_view text) {
  const std::wstring w = wide(text);
  // With 3 rows, index 3 or more appends, while index 2 inserts before the last row.
  if (index >= count())
    SendMessageW(hwnd(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w.c_str()));
  else
    SendMessageW(hwnd(), LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(w.c_str()));
}
void ListBox::deleteRow(int index) { SendMessageW(hwnd(), LB_DELETESTRING, static_cast<WPARAM>(index), 0); }
void ListBox::clearRows() { SendMessageW(hwnd(), LB_RESETCONTENT, 0, 0); }
int ListBox::count() const { return static_cast<int>(SendMessageW(hwnd(), LB_GETCOUNT, 0, 0)); }
void ListBox::redrawOff() {
  // Calls nest: a Batch opened during a held redraw takes the count from 1 to 2, and its end back
  // to 1, so drawing stays off until the hold ends too. Every redrawOff needs its redrawOn.
  if (redrawOff_++ == 0) SendMessageW(hwnd(), WM_SETREDRAW, FALSE, 0);
}
void ListBox::redrawOn() {
  if (--redrawOff_ > 0) return;
  SendMessageW(hwnd(), WM_SETREDRAW, TRUE, 0);
  // Turning drawing on repaints nothing by itself, so the rows changed meanwhile must be
  // invalidated.
  InvalidateRect(hwnd(), nullptr, TRUE);
}
void ListBox::holdRedraw() {
  // The tick count wraps to zero after about 49.7 days; the unsigned difference below stays right
  // across that.
  const DWORD now = GetTickCount();
  // The timer's message comes only when no other waits: in a stream that leaves no such moment
  // the list is drawn at the first step after twice the time.
  if (held_ && now - heldSince_ >= 2 * kHeldMs) releaseHeldRedraw();
  // A hidden list draws nothing anyway.
  if (held_ || !IsWindowVisible(hwnd())) return;
  held_ = true;
  heldSince_ = now;
  redrawOff();
  SetTimer(hwnd(), kHeldRedrawTimer, kHeldMs, nullptr);
}
void ListBox::releaseHeldRedraw() {
  // Keeps redrawOn paired with the one redrawOff of holdRedraw, whichever way the hold ends.
  if (!held_) return;
  held_ = false;
  // A window timer repeats until it is killed.
  KillTimer(hwnd(), kHeldRedrawTimer);
  redrawOn();
}
// An index of -1 clears the selection. LB_SETCURSEL sends no LBN_SELCHANGE, so onSelect_ is not
// called from here.
void ListBox::setSelected(int index) {
  if (selected() != index) SendMessageW(hwnd(), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}
int ListBox::selected() const { return static_cast<int>(SendMessageW(hwnd(), LB_GETCURSEL, 0, 0)); }
void ListBox::onCommand(WORD code) {
  if (code != LBN_SELCHANGE || quiet() || !onSelect_) return;
  // Tells the button-up handling in onMessage that this click has been reported, so it does not
  // report it again.
  reported_ = true;
  const int i = selected();
  if (i >= 0) onSelect_(i);
}
std::optional<LRESULT> ListBox::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == kHeldRedrawTimer) {
    releaseHeldRedraw();
    return 0;
  }
  // A click on the entry already chosen changes no selection, so the list may say nothing; it is
  // still the user's pick of that entry, reported when the button comes up.
  if (msg == WM_LBUTTONDOWN) {
    pressed_ = true;
    reported_ = false;
  } else if (msg == WM_LBUTTONUP && pressed_) {
    pressed_ = false;
    // The list must handle the release first: its LBN_SELCHANGE can come during this call and set
    // reported_, and selected() is then up to date.
    const LRESULT r = callDefault(msg, wp, lp);
    // The high word is nonzero for a point outside the list, the low word is the nearest row. With
    // row 2 already chosen, a click on row 2 brings no notification, the hit equals the selection,
    // and onSelect_(2) is called here.
    const LRESULT hit = SendMessageW(hwnd(), LB_ITEMFROMPOINT, 0, lp);
    const int i = selected();
    if (!reported_ && !quiet() && onSelect_ && HIWORD(hit) == 0 && i >= 0 && LOWORD(hit) == i) onSelect_(i);
    return r;
  }
  if (hand_) return handCursor(hwnd(), msg, wp, lp);
  return std::nullopt;
}

// ---- ComboBox ------------------------------------------------------------------------------
bool ComboBox::Create(const Args& a) {
  onSelect_ = a.onSelect;
  // The rectangle is the closed box; the list drops below it.
  RECT r = a.place.rect;
  // A combo box's creation height includes its dropped list: a box 20 pixels high is created with
  // 200.
  r.bottom = r.top + (r.bottom - r.top) * 10;
  if (!createControl(L"COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, a.place.parent, r, {}, a.place.font))
    return false;
  // The closed box's height follows the font; the design's height is kept.
  const int height = a.place.rect.bottom - a.place.rect.top;
  // Index -1 means the closed box's own field, not a list row. If the window is 24 high and the
  // field 18, the border takes 6, so a wanted height of 21 sets the field to 15.
  const int edge = static_cast<int>(SendMessageW(hwnd(), CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
  const RECT outer = [this] { RECT w; GetWindowRect(hwnd(), &w); return w; }();
  const int extra = (outer.bottom - outer.top) - edge;
  if (height - extra > 0) SendMessageW(hwnd(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height - extra);
  return true;
}
std::vector<std::string> ComboBox::items() const {
  std::vector<std::string> out;
  const int n = static_cast<int>(SendMessageW(hwnd(), CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) out.push_back(utf8(itemText(hwnd(), CB_GETLBTEXTLEN, CB_GETLBTEXT, i)));
  return out;
}
void ComboBox::setItems(const std::vector<std::string>& want) {
  // An unchanged list is left alone and keeps its selection. A refill loses it, so setSelected has
  // to come after setItems.
  if (items() == want) return;
  SendMessageW(hwnd(), CB_RESETCONTENT, 0, 0);
  for (const std::string& s : want) SendMessageW(hwnd(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(s).c_str()));
}
void ComboBox::setSelected(int index) {
  if (selected() != index) SendMessageW(hwnd(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}
int ComboBox::selected() const { return static_cast<int>(SendMessageW(hwnd(), CB_GETCURSEL, 0, 0)); }
void ComboBox::onCommand(WORD code) {
  if (code != CBN_SELCHANGE || quiet() || !onSelect_) return;
  const int i = selected();
  if (i >= 0) onSelect_(i);
}

// ---- Edit ----------------------------------------------------------------------------------
bool Edit::Create(const Args& a) {
  onEdit_ = a.onEdit;
  return createControl(L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, a.place.parent, a.place.rect, {},
                       a.place.font);
}
void Edit::onCommand(WORD code) {
  // EN_CHANGE also comes when code sets the text, so quiet() is what tells that from typing.
  if (code == EN_CHANGE && !quiet() && onEdit_) onEdit_(text());
}

// ---- TreeView ------------------------------------------------------------------------------
bool TreeView::Create(const Args& a) {
  if (!createControl(WC_TREEVIEWW, WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                     WS_EX_CLIENTEDGE, a.place.parent, a.place.rect, {}, a.place.font))
    return false;
  TreeView_SetIndent(hwnd(), a.indent);
  return true;
}
// Rebuilds the whole tree, so the user's selection and opened branches are lost. Drawing is off
// meanwhile to avoid a repaint per node.
void TreeView::setNodes(const std::vector<Node>& nodes, bool expanded) {
  SendMessageW(hwnd(), WM_SETREDRAW, FALSE, 0);
  TreeView_DeleteAllItems(hwnd());
  for (const Node& node : nodes) {
    std::wstring text = wide(node.text);
    TVINSERTSTRUCTW ins{};
    ins.hParent = TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT;
    // The structure takes a non-const pointer, hence the local copy; it has to live only until the
    // insert returns.
    ins.item.pszText = text.data();
    HTREEITEM top = TreeView_InsertItem(hwnd(), &ins);
    for (const std::string& child : node.children) {
      std::wstring c = wide(child);
      // The same structure serves the children, with only parent and text replaced; the next
      // top-level node starts a fresh one.
      ins.hParent = top;
      ins.item.pszText = c.data();
      TreeView_InsertItem(hwnd(), &ins);
    }
    // Comes after the children, as a node without any cannot be expanded.
    if (expanded) TreeView_Expand(hwnd(), top, TVE_EXPAND);
  }
  SendMessageW(hwnd(), WM_SETREDRAW, TRUE, 0);
  InvalidateRect(hwnd(), nullptr, TRUE);
}
std::vector<std::string> TreeView::texts() const {
  std::vector<std::string> out;
  auto textOf = [this](HTREEITEM item) {
    // Holds 1023 characters and the terminator; a longer text is read back cut.
    wchar_t buffer[1024] = {};
    TVITEMW it{};
    it.mask = TVIF_TEXT;
    it.hItem = item;
    it.pszText = buffer;
    it.cchTextMax = 1024;
    TreeView_GetItem(hwnd(), &it);
    return utf8(buffer);
  };
  // Walks two levels, which is as deep as setNodes builds.
  for (HTREEITEM top = TreeView_GetRoot(hwnd()); top; top = TreeView_GetNextSibling(hwnd(), top)) {
    out.push_back(textOf(top));
    for (HTREEITEM c = TreeView_GetChild(hwnd(), top); c; c = TreeView_GetNextSibling(hwnd(), c))
      out.push_back("  " + textOf(c));
  }
  return out;
}

// ---- ProgressBar ---------------------------------------------------------------------------
bool ProgressBar::Create(const Place& p) { return createControl(PROGRESS_CLASSW, 0, 0, p.parent, p.rect, {}, nullptr); }
// The 32-bit message takes full ints, where PBM_SETRANGE would limit both ends to 16 bits.
void ProgressBar::setRange(int min, int max) { SendMessageW(hwnd(), PBM_SETRANGE32, min, max); }
void ProgressBar::setPosition(int position) { SendMessageW(hwnd(), PBM_SETPOS, position, 0); }
int ProgressBar::position() const { return static_cast<int>(SendMessageW(hwnd(), PBM_GETPOS, 0, 0)); }
// FALSE asks for the upper limit; TRUE would return the lower one.
int ProgressBar::max() const { return static_cast<int>(SendMessageW(hwnd(), PBM_GETRANGE, FALSE, 0)); }

}  // namespace frontend::win32
