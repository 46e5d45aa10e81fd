// The theme services: elements named by enumerations, one handle per class opened on
// demand, and the drawing calls of the control classes on top of the theme API.
#include <initializer_list>
#include <string>

#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/themes.h"
#include "platform/ui/window/window.h"

namespace {

// Element details from the order of an enumeration: value 0 is no element, 1 the root,
// then each part's states in turn. A part with one state takes state 0.
struct PartRun {
  int part;    // The part number.
  int states;  // How many enumeration values (states) it has.
};

TThemedElementDetails DetailsFor(TThemedElement element, int value, std::initializer_list<PartRun> runs) {
  TThemedElementDetails d{element, 0, 0};
  int i = value - 2;
  if (i < 0) return d;
  for (const PartRun& run : runs) {
    if (i < run.states) {
      d.Part = run.part;
      d.State = run.states == 1 ? 0 : i + 1;
      return d;
    }
    i -= run.states;
  }
  return d;
}

}  // namespace

TThemeServices::TThemeServices() = default;

// The handles stay in the table of open handles, which frees them at exit; closing them
// here could run after that table is gone.
TThemeServices::~TThemeServices() = default;

bool TThemeServices::ThemesEnabled() const { return IsThemeActive() && IsAppThemed(); }

TThemedElementDetails TThemeServices::GetElementDetails(TThemedButton detail) const {
  return DetailsFor(teButton, detail,
                    {{BP_PUSHBUTTON, 5}, {BP_RADIOBUTTON, 8}, {BP_CHECKBOX, 12}, {BP_GROUPBOX, 2}, {BP_USERBUTTON, 1}});
}

TThemedElementDetails TThemeServices::GetElementDetails(TThemedComboBox detail) const {
  return DetailsFor(teComboBox, detail, {{CP_DROPDOWNBUTTON, 4}});
}

TThemedElementDetails TThemeServices::GetElementDetails(TThemedEdit detail) const {
  return DetailsFor(teEdit, detail, {{EP_EDITTEXT, 7}, {EP_CARET, 1}});
}

TThemedElementDetails TThemeServices::GetElementDetails(TThemedExplorerBar detail) const {
  return DetailsFor(teExplorerBar, detail,
                    {{EBP_HEADERBACKGROUND, 3},
                     {EBP_HEADERCLOSE, 3},
                     {EBP_HEADERPIN, 6},
                     {EBP_IEBARMENU, 3},
                     {EBP_NORMALGROUPBACKGROUND, 1},
                     {EBP_NORMALGROUPCOLLAPSE, 3},
                     {EBP_NORMALGROUPEXPAND, 3},
                     {EBP_NORMALGROUPHEAD, 1},
                     {EBP_SPECIALGROUPBACKGROUND, 1},
                     {EBP_SPECIALGROUPCOLLAPSE, 3},
                     {EBP_SPECIALGROUPEXPAND, 3},
                     {EBP_SPECIALGROUPHEAD, 1}});
}

TThemedElementDetails TThemeServices::GetElementDetails(TThemedHeader detail) const {
  return DetailsFor(teHeader, detail,
                    {{HP_HEADERITEM, 3}, {HP_HEADERITEMLEFT, 3}, {HP_HEADERITEMRIGHT, 3}, {HP_HEADERSORTARROW, 2}});
}

TThemedElementDetails TThemeServices::GetElementDetails(TThemedProgress detail) const {
  return DetailsFor(teProgress, detail, {{PP_BAR, 1}, {PP_BARVERT, 1}, {PP_CHUNK, 1}, {PP_CHUNKVERT, 1}});
}

TThemedElementDetails TThemeServices::GetElementDetails(TThemedScrollBar detail) const {
  return DetailsFor(teScrollBar, detail,
                    {{SBP_ARROWBTN, 16},
                     {SBP_THUMBBTNHORZ, 4},
                     {SBP_THUMBBTNVERT, 4},
                     {SBP_LOWERTRACKHORZ, 4},
                     {SBP_UPPERTRACKHORZ, 4},
                     {SBP_LOWERTRACKVERT, 4},
                     {SBP_UPPERTRACKVERT, 4},
                     {SBP_GRIPPERHORZ, 4},
                     {SBP_GRIPPERVERT, 4},
                     {SBP_SIZEBOX, 2}});
}

TThemedElementDetails TThemeServices::GetElementDetails(TThemedSpin detail) const {
  return DetailsFor(teSpin, detail, {{SPNP_UP, 4}, {SPNP_DOWN, 4}, {SPNP_UPHORZ, 4}, {SPNP_DOWNHORZ, 4}});
}

TThemedElementDetails TThemeServices::GetElementDetails(TThemedStatus detail) const {
  return DetailsFor(teStatus, detail, {{SP_PANE, 1}, {SP_GRIPPERPANE, 1}, {SP_GRIPPER, 1}});
}

TThemedElementDetails TThemeServices::GetElementDetails(TThemedToolBar detail) const {
  return DetailsFor(teToolBar, detail,
                    {{TP_BUTTON, 6},
                     {TP_DROPDOWNBUTTON, 6},
                     {TP_SPLITBUTTON, 6},
                     {TP_SPLITBUTTONDROPDOWN, 6},
                     {TP_SEPARATOR, 6},
                     {TP_SEPARATORVERT, 6}});
}

TThemedElementDetails TThemeServices::GetElementDetails(TThemedTreeview detail) const {
  return DetailsFor(teTreeview, detail, {{TVP_TREEITEM, 5}, {TVP_GLYPH, 2}, {TVP_BRANCH, 1}});
}

HTHEME TThemeServices::Theme(TThemedElement element) {
  if (!ThemesEnabled()) return nullptr;
  HTHEME& t = themes_[element];
  if (t == nullptr) t = OpenThemeData(nullptr, std::string(ThemeClassName(element)).c_str());
  return t;
}

void TThemeServices::DrawElement(HDC dc, const TThemedElementDetails& details, const RECT& r,
                                 const RECT* clip) {
  if (HTHEME t = Theme(details.Element)) DrawThemeBackground(t, dc, details.Part, details.State, &r, clip);
}

void TThemeServices::DrawEdge(HDC dc, const TThemedElementDetails& details, const RECT& r,
                              UINT edge, UINT flags, RECT* contentRect) {
  if (HTHEME t = Theme(details.Element))
    DrawThemeEdge(t, dc, details.Part, details.State, &r, edge, flags, contentRect);
}

void TThemeServices::DrawText(HDC dc, const TThemedElementDetails& details, const WideString& s,
                              RECT r, DWORD flags, DWORD flags2) {
  if (HTHEME t = Theme(details.Element))
    DrawThemeText(t, dc, details.Part, details.State, s.c_str(), static_cast<int>(s.size()), flags, flags2, &r);
}

void TThemeServices::DrawText(HDC dc, const TThemedElementDetails& details, const AnsiString& s,
                              RECT r, DWORD flags, DWORD flags2) {
  if (HTHEME t = Theme(details.Element))
    DrawThemeText(t, dc, details.Part, details.State, s.c_str(), static_cast<int>(s.size()), flags, flags2, &r);
}

void TThemeServices::DrawParentBackground(HWND window, HDC target,
                                          const TThemedElementDetails* details,
                                          bool onlyIfTransparent, const RECT* bounds) {
  if (onlyIfTransparent && details != nullptr && !HasTransparentParts(*details)) return;
  DrawThemeParentBackground(window, target, bounds);
}

RECT TThemeServices::ContentRect(HDC dc, const TThemedElementDetails& details, RECT bounds) {
  RECT content = bounds;
  if (HTHEME t = Theme(details.Element))
    GetThemeBackgroundContentRect(t, dc, details.Part, details.State, &bounds, &content);
  return content;
}

bool TThemeServices::HasTransparentParts(const TThemedElementDetails& details) {
  HTHEME t = Theme(details.Element);
  return t != nullptr && IsThemeBackgroundPartiallyTransparent(t, details.Part, details.State);
}

COLORREF TThemeServices::GetElementColor(const TThemedElementDetails& details, int prop,
                                         COLORREF fallback) {
  COLORREF c;
  HTHEME t = Theme(details.Element);
  if (t != nullptr && SUCCEEDED(GetThemeColor(t, details.Part, details.State, prop, &c))) return c;
  return fallback;
}

SIZE TThemeServices::GetElementSize(HDC dc, const TThemedElementDetails& details, THEMESIZE size) {
  SIZE s{0, 0};
  if (HTHEME t = Theme(details.Element)) GetThemePartSize(t, dc, details.Part, details.State, nullptr, size, &s);
  return s;
}

void TThemeServices::PaintBorder(HWND window, bool eraseLRCorner) {
  if (!ThemesEnabled() || !IsWindow(window)) return;
  DWORD exStyle = static_cast<DWORD>(GetWindowLongPtr(window, GWL_EXSTYLE));
  if ((exStyle & WS_EX_CLIENTEDGE) == 0) return;
  DWORD style = static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE));
  RECT bounds;
  GetWindowRect(window, &bounds);
  OffsetRect(&bounds, -bounds.left, -bounds.top);
  int edgeX = GetSystemMetrics(SM_CXEDGE), edgeY = GetSystemMetrics(SM_CYEDGE);
  RECT inner{bounds.left + edgeX, bounds.top + edgeY, bounds.right - edgeX, bounds.bottom - edgeY};

  HDC dc = GetWindowDC(window);
  if (dc == nullptr) return;
  struct Release {
    HWND w;
    HDC dc;
    ~Release() { ReleaseDC(w, dc); }
  } release{window, dc};
  if (eraseLRCorner && (style & WS_VSCROLL) != 0 && (style & WS_HSCROLL) != 0) {
    RECT corner{inner.right - GetSystemMetrics(SM_CXVSCROLL), inner.bottom - GetSystemMetrics(SM_CYHSCROLL),
                inner.right, inner.bottom};
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &corner, face);
    DeleteObject(face);
  }
  ExcludeClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
  int state = !IsWindowEnabled(window) ? ETS_DISABLED : GetFocus() == window ? ETS_FOCUSED : ETS_NORMAL;
  DrawElement(dc, TThemedElementDetails{teEdit, EP_EDITTEXT, state}, bounds);
}

void TThemeServices::UpdateThemes() {
  for (HTHEME& t : themes_) {
    if (t != nullptr) CloseThemeData(t);
    t = nullptr;
  }
  if (OnThemeChange) OnThemeChange(this);
}

TThemeServices* ThemeServices() {
  static TThemeServices services;
  return &services;
}
