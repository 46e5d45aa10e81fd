#include "platform/ui/window/themes.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/window.h"

struct ThemeData {
  TThemedElement Class;  // The class the handle was opened for.
  HWND Window;           // The window it draws for (may be nullptr).
};

namespace {

// ---------------------------------------------------------------------------------------
// Classes

constexpr std::string_view kClassNames[] = {
    "BUTTON",   "CLOCK",     "COMBOBOX",   "EDIT",     "EXPLORERBAR", "HEADER",
    "LISTVIEW", "MENU",      "PAGE",       "PROGRESS", "REBAR",       "SCROLLBAR",
    "SPIN",     "STARTPANEL", "STATUS",    "TAB",      "TASKBAND",    "TASKBAR",
    "TOOLBAR",  "TOOLTIP",   "TRACKBAR",   "TRAYNOTIFY", "TREEVIEW",  "WINDOW"};
static_assert(std::size(kClassNames) == teWindow + 1);

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// The first class of the list the theme knows. A name may carry an application prefix
// ("Explorer::Button"); the part after "::" names the class.
bool FindThemeClass(std::string_view list, TThemedElement* found) {
  while (!list.empty()) {
    size_t end = list.find(';');
    std::string_view name = list.substr(0, end);
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    if (size_t colons = name.rfind("::"); colons != std::string_view::npos) name = name.substr(colons + 2);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    for (int i = 0; i <= teWindow; ++i) {
      if (SameName(name, kClassNames[i])) {
        *found = static_cast<TThemedElement>(i);
        return true;
      }
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------
// Open handles and the switch

std::atomic<bool> g_enabled{true};

// Every window of a control class may hold a handle, and each drawing call checks its
// handle, so the table is hashed.
std::unordered_map<const ThemeData*, std::unique_ptr<ThemeData>>& OpenHandles() {
  static std::unordered_map<const ThemeData*, std::unique_ptr<ThemeData>> handles;
  return handles;
}

bool IsOpen(HTHEME theme) { return theme != nullptr && OpenHandles().count(theme) != 0; }

std::unique_ptr<ThemeRenderer>& InstalledRenderer() {
  static std::unique_ptr<ThemeRenderer> renderer;
  return renderer;
}

// Tells every window that the look changed, as a theme switch does.
void BroadcastThemeChanged() {
  std::vector<HWND> windows;
  EnumWindows([&](HWND top) {
    windows.push_back(top);
    EnumChildWindows(top, [&](HWND child) {
      windows.push_back(child);
      return 1;
    });
    return 1;
  });
  for (HWND w : windows) {
    if (IsWindow(w)) SendMessage(w, WM_THEMECHANGED, 0, 0);
  }
}

// ---------------------------------------------------------------------------------------
// Geometry shared by every renderer

struct Margins {
  int left, top, right, bottom;
};

Margins ContentMargins(const ThemeLook& look) {
  switch (look.Shape) {
    case ThemeShape::PushButton:
    case ThemeShape::ToolButton:
    case ThemeShape::ProgressBar:
      return {3, 3, 3, 3};
    case ThemeShape::HeaderItem:
      return {3, 1, 3, 1};
    case ThemeShape::EditBox:
    case ThemeShape::GroupBox:
    case ThemeShape::DropDownButton:
    case ThemeShape::SpinButton:
    case ThemeShape::StatusPane:
    case ThemeShape::ArrowButton:
    case ThemeShape::ScrollThumb:
      return {1, 1, 1, 1};
    default:
      return {0, 0, 0, 0};
  }
}

// The natural size of parts drawn at one size; {0, 0} for parts that stretch.
SIZE NaturalSize(const ThemeLook& look) {
  switch (look.Shape) {
    case ThemeShape::CheckBox:
    case ThemeShape::RadioButton:
      return {13, 13};
    case ThemeShape::DropDownButton:
      return {17, 20};
    case ThemeShape::SpinButton:
      return look.Arrow == ThemeArrow::Left || look.Arrow == ThemeArrow::Right ? SIZE{10, 15} : SIZE{15, 10};
    case ThemeShape::SortArrow:
      return {9, 5};
    case ThemeShape::TreeGlyph:
      return {9, 9};
    case ThemeShape::Gripper:
      return {12, 12};
    case ThemeShape::ArrowButton:
    case ThemeShape::SizeBox:
      return {17, 17};
    case ThemeShape::ScrollGripper:
      return {8, 8};
    case ThemeShape::ProgressChunk:
      return look.Vertical ? SIZE{13, 8} : SIZE{8, 13};
    default:
      return {0, 0};
  }
}

bool PartiallyTransparent(const ThemeLook& look) {
  switch (look.Shape) {
    case ThemeShape::None:
    case ThemeShape::PushButton:
    case ThemeShape::CheckBox:
    case ThemeShape::RadioButton:
    case ThemeShape::GroupBox:
    case ThemeShape::DropDownButton:
    case ThemeShape::SpinButton:
    case ThemeShape::SortArrow:
    case ThemeShape::Gripper:
    case ThemeShape::ToolButton:
    case ThemeShape::Separator:
    case ThemeShape::TreeItem:
    case ThemeShape::TreeGlyph:
    case ThemeShape::ArrowButton:
    case ThemeShape::ScrollThumb:
    case ThemeShape::ScrollGripper:
    case ThemeShape::SizeBox:
      return true;
    default:
      return false;
  }
}

ThemeRenderer& Renderer() {
  static std::unique_ptr<ThemeRenderer> plain = CreatePlainThemeRenderer();
  ThemeRenderer* installed = InstalledRenderer().get();
  return installed != nullptr ? *installed : *plain;
}

// Frees a memory DC and its bitmap on every way out.
class ScratchDC {
 public:
  ScratchDC(HDC like, int width, int height) {
    dc_ = CreateCompatibleDC(like);
    bitmap_ = CreateCompatibleBitmap(like, width, height);
    if (dc_ != nullptr && bitmap_ != nullptr) old_ = SelectObject(dc_, bitmap_);
  }
  ~ScratchDC() {
    if (old_ != nullptr) SelectObject(dc_, old_);
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    if (dc_ != nullptr) DeleteDC(dc_);
  }
  ScratchDC(const ScratchDC&) = delete;
  ScratchDC& operator=(const ScratchDC&) = delete;
  HDC Get() const { return old_ != nullptr ? dc_ : nullptr; }

 private:
  HDC dc_ = nullptr;          // The memory DC.
  HBITMAP bitmap_ = nullptr;  // Its pixels, in the colour depth of the target.
  HGDIOBJ old_ = nullptr;     // The bitmap the DC held before.
};

// Sets the alpha byte of n pixels from p on opaque, eight at a time (which the compiler
// turns into vector code).
void MakeRowOpaque(std::uint32_t* p, int n) {
  int x = 0;
  for (; x + 8 <= n; x += 8)
    for (int k = 0; k < 8; ++k) p[x + k] |= 0xFF000000u;
  for (; x < n; ++x) p[x] |= 0xFF000000u;
}

// Styles draw an element at its full size (often through a cached image of that size), so
// an element far larger than what shows would cost time and memory in proportion to its
// size. A side of a large element lying well outside the visible area is moved in to
// kVisibleMargin pixels beyond it: every visible border, corner and edge stays exact (a
// glyph centred in such an element is centred in what remains).
constexpr LONG kLargeElement = 2048;
constexpr LONG kVisibleMargin = 64;

RECT LimitToVisible(RECT r, const RECT& visible) {
  if (std::int64_t{r.right} - r.left > kLargeElement) {
    r.left = std::max(r.left, visible.left - kVisibleMargin);
    r.right = std::min(r.right, visible.right + kVisibleMargin);
  }
  if (std::int64_t{r.bottom} - r.top > kLargeElement) {
    r.top = std::max(r.top, visible.top - kVisibleMargin);
    r.bottom = std::min(r.bottom, visible.bottom + kVisibleMargin);
  }
  return r;
}

HRESULT TextColorFor(HTHEME theme, int part, int state, DWORD flags2, COLORREF* color) {
  if ((flags2 & DTT_GRAYED) != 0) {
    *color = GetSysColor(COLOR_GRAYTEXT);
    return S_OK;
  }
  if (FAILED(GetThemeColor(theme, part, state, TMT_TEXTCOLOR, color))) *color = GetSysColor(COLOR_BTNTEXT);
  return S_OK;
}

// DrawThemeText for either width of text: the text transparent in the element's text colour,
// the DC's colour and background mode as they were after. The text is never modified.
template <typename Char>
HRESULT DrawTextIn(HTHEME theme, HDC dc, int part, int state, const Char* text, int count, DWORD textFlags,
                   DWORD textFlags2, const RECT* rect) {
  if (!IsOpen(theme)) return E_HANDLE;
  if (dc == nullptr || text == nullptr || rect == nullptr) return E_INVALIDARG;
  COLORREF color;
  TextColorFor(theme, part, state, textFlags2, &color);
  COLORREF oldColor = SetTextColor(dc, color);
  int oldMode = SetBkMode(dc, TRANSPARENT);
  RECT r = *rect;
  ::DrawText(dc, text, count, &r, textFlags & ~DT_MODIFYSTRING);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldColor);
  return S_OK;
}

}  // namespace

// ---------------------------------------------------------------------------------------

std::string_view ThemeClassName(TThemedElement element) {
  int i = static_cast<int>(element);
  return i >= 0 && i <= teWindow ? kClassNames[i] : std::string_view();
}

ThemeLook DescribeThemeElement(TThemedElement cls, int part, int state) {
  ThemeLook look;
  look.Shape = ThemeShape::Fill;
  // Most parts number their states normal, hot, pressed, disabled.
  auto fourStates = [&](int s) {
    look.Hot = s == 2;
    look.Pressed = s == 3;
    look.Disabled = s == 4;
  };
  switch (cls) {
    case teButton:
      switch (part) {
        case BP_PUSHBUTTON:
          look.Shape = ThemeShape::PushButton;
          fourStates(state);
          look.Defaulted = state == PBS_DEFAULTED;
          break;
        case BP_RADIOBUTTON:
        case BP_CHECKBOX: {
          look.Shape = part == BP_CHECKBOX ? ThemeShape::CheckBox : ThemeShape::RadioButton;
          int s = std::max(state, 1) - 1;
          look.Check = std::min(s / 4, part == BP_CHECKBOX ? 2 : 1);
          fourStates(s % 4 + 1);
          break;
        }
        case BP_GROUPBOX:
          look.Shape = ThemeShape::GroupBox;
          look.Disabled = state == GBS_DISABLED;
          break;
        default:
          break;
      }
      break;
    case teComboBox:
      if (part == CP_DROPDOWNBUTTON) {
        look.Shape = ThemeShape::DropDownButton;
        look.Arrow = ThemeArrow::Down;
        fourStates(state);
      } else {
        look.Shape = ThemeShape::EditBox;
      }
      break;
    case teEdit:
      if (part == EP_EDITTEXT || part == 0) {
        look.Shape = ThemeShape::EditBox;
        look.Hot = state == ETS_HOT;
        look.Selected = state == ETS_SELECTED;
        look.Disabled = state == ETS_DISABLED;
        look.Focused = state == ETS_FOCUSED;
        look.ReadOnly = state == ETS_READONLY;
      }
      break;
    case teSpin:
      if (part >= SPNP_UP && part <= SPNP_DOWNHORZ) {
        static constexpr ThemeArrow kArrows[] = {ThemeArrow::Up, ThemeArrow::Down, ThemeArrow::Right,
                                                 ThemeArrow::Left};
        look.Shape = ThemeShape::SpinButton;
        look.Arrow = kArrows[part - 1];
        fourStates(state);
      }
      break;
    case teHeader:
      if (part >= HP_HEADERITEM && part <= HP_HEADERITEMRIGHT) {
        look.Shape = ThemeShape::HeaderItem;
        look.Hot = state == HIS_HOT;
        look.Pressed = state == HIS_PRESSED;
      } else if (part == HP_HEADERSORTARROW) {
        look.Shape = ThemeShape::SortArrow;
        look.Arrow = state == HSAS_SORTEDDOWN ? ThemeArrow::Down : ThemeArrow::Up;
      }
      break;
    case teProgress:
      look.Shape = part == PP_CHUNK || part == PP_CHUNKVERT ? ThemeShape::ProgressChunk : ThemeShape::ProgressBar;
      look.Vertical = part == PP_BARVERT || part == PP_CHUNKVERT;
      break;
    case teStatus:
      look.Shape = part == SP_PANE || part == SP_GRIPPERPANE ? ThemeShape::StatusPane
                   : part == SP_GRIPPER                      ? ThemeShape::Gripper
                                                             : ThemeShape::StatusBar;
      break;
    case teToolBar:
      if (part >= TP_BUTTON && part <= TP_SPLITBUTTONDROPDOWN) {
        look.Shape = ThemeShape::ToolButton;
        look.Hot = state == TS_HOT || state == TS_HOTCHECKED;
        look.Pressed = state == TS_PRESSED;
        look.Disabled = state == TS_DISABLED;
        look.Selected = state == TS_CHECKED || state == TS_HOTCHECKED;
        if (part == TP_DROPDOWNBUTTON || part == TP_SPLITBUTTONDROPDOWN) look.Arrow = ThemeArrow::Down;
      } else if (part == TP_SEPARATOR || part == TP_SEPARATORVERT) {
        look.Shape = ThemeShape::Separator;
        look.Vertical = part == TP_SEPARATORVERT;
      }
      break;
    case teTreeview:
      if (part == TVP_TREEITEM) {
        look.Shape = ThemeShape::TreeItem;
        look.Hot = state == TREIS_HOT;
        look.Selected = state == TREIS_SELECTED || state == TREIS_SELECTEDNOTFOCUS;
        look.Focused = state == TREIS_SELECTED;
        look.Disabled = state == TREIS_DISABLED;
      } else if (part == TVP_GLYPH) {
        look.Shape = ThemeShape::TreeGlyph;
        look.Open = state == GLPS_OPENED;
      } else {
        look.Shape = ThemeShape::None;  // Branch lines are the caller's to draw.
      }
      break;
    case teScrollBar:
      switch (part) {
        case SBP_ARROWBTN: {
          static constexpr ThemeArrow kArrows[] = {ThemeArrow::Up, ThemeArrow::Down, ThemeArrow::Left,
                                                   ThemeArrow::Right};
          int s = std::clamp(state, 1, 16) - 1;
          look.Shape = ThemeShape::ArrowButton;
          look.Arrow = kArrows[s / 4];
          fourStates(s % 4 + 1);
          break;
        }
        case SBP_THUMBBTNHORZ:
        case SBP_THUMBBTNVERT:
          look.Shape = ThemeShape::ScrollThumb;
          look.Vertical = part == SBP_THUMBBTNVERT;
          fourStates(state);
          break;
        case SBP_LOWERTRACKHORZ:
        case SBP_UPPERTRACKHORZ:
        case SBP_LOWERTRACKVERT:
        case SBP_UPPERTRACKVERT:
          look.Shape = ThemeShape::ScrollTrack;
          look.Vertical = part >= SBP_LOWERTRACKVERT;
          fourStates(state);
          break;
        case SBP_GRIPPERHORZ:
        case SBP_GRIPPERVERT:
          look.Shape = ThemeShape::ScrollGripper;
          look.Vertical = part == SBP_GRIPPERVERT;
          fourStates(state);
          break;
        case SBP_SIZEBOX:
          look.Shape = ThemeShape::SizeBox;
          break;
        default:
          look.Shape = ThemeShape::ScrollTrack;
          break;
      }
      break;
    case teExplorerBar:
      switch (part) {
        case EBP_HEADERBACKGROUND:
          look.Shape = ThemeShape::ExplorerHeader;
          break;
        case EBP_NORMALGROUPBACKGROUND:
        case EBP_SPECIALGROUPBACKGROUND:
          look.Shape = ThemeShape::ExplorerGroup;
          break;
        case EBP_NORMALGROUPHEAD:
        case EBP_SPECIALGROUPHEAD:
          look.Shape = ThemeShape::ExplorerGroupHead;
          break;
        case 0:
          look.Shape = ThemeShape::ExplorerBackground;
          break;
        default:
          // The small buttons of headers and groups.
          look.Shape = ThemeShape::ToolButton;
          fourStates(state);
          if (part == EBP_NORMALGROUPCOLLAPSE || part == EBP_SPECIALGROUPCOLLAPSE) look.Arrow = ThemeArrow::Up;
          if (part == EBP_NORMALGROUPEXPAND || part == EBP_SPECIALGROUPEXPAND) look.Arrow = ThemeArrow::Down;
          break;
      }
      break;
    default:
      break;
  }
  return look;
}

ThemeRenderer& CurrentThemeRenderer() { return Renderer(); }

std::unique_ptr<ThemeRenderer> InstallThemeRenderer(std::unique_ptr<ThemeRenderer> renderer) {
  std::unique_ptr<ThemeRenderer> previous = std::move(InstalledRenderer());
  InstalledRenderer() = std::move(renderer);
  ThemeServices()->UpdateThemes();
  BroadcastThemeChanged();
  return previous;
}

void SetThemesEnabled(bool enabled) {
  if (g_enabled.exchange(enabled) == enabled) return;
  ThemeServices()->UpdateThemes();
  BroadcastThemeChanged();
}

BOOL IsThemeActive() { return g_enabled.load() ? 1 : 0; }
BOOL IsAppThemed() { return g_enabled.load() ? 1 : 0; }

HTHEME OpenThemeData(HWND hwnd, const char* classList) {
  if (!g_enabled.load() || classList == nullptr) return nullptr;
  TThemedElement cls;
  if (!FindThemeClass(classList, &cls)) return nullptr;
  auto data = std::make_unique<ThemeData>(ThemeData{cls, hwnd});
  HTHEME theme = data.get();
  OpenHandles().emplace(theme, std::move(data));
  return theme;
}

HTHEME OpenThemeData(HWND hwnd, const char16_t* classList) {
  if (classList == nullptr) return nullptr;
  // Class names are ASCII; anything else cannot name a class and becomes '?'.
  std::string narrow;
  for (const char16_t* p = classList; *p != 0; ++p) narrow.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
  return OpenThemeData(hwnd, narrow.c_str());
}

HRESULT CloseThemeData(HTHEME theme) { return OpenHandles().erase(theme) != 0 ? S_OK : E_HANDLE; }

TThemedElement ThemeClassOf(HTHEME theme) { return theme->Class; }

HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect,
                            const RECT* clip) {
  if (!IsOpen(theme)) return E_HANDLE;
  if (rect == nullptr || dc == nullptr) return E_INVALIDARG;
  RECT area = *rect;
  if (clip != nullptr && !IntersectRect(&area, rect, clip)) return S_OK;
  // Work only on the part the DC can show, so a huge element costs what is visible.
  RECT box;
  int kind = GetClipBox(dc, &box);
  if (kind == ERROR_REGION) return E_INVALIDARG;
  if (kind == NULLREGION || !IntersectRect(&area, &area, &box)) return S_OK;

  int width = area.right - area.left, height = area.bottom - area.top;
  POINT origin, corners[2] = {{area.left, area.top}, {area.right, area.bottom}};
  Surface* behind = SurfaceOfDC(dc);
  const bool oneToOne = behind != nullptr && GetDCOrgEx(dc, &origin) && LPtoDP(dc, corners, 2) &&
                        corners[1].x - corners[0].x == width && corners[1].y - corners[0].y == height;
  RECT target = LimitToVisible(*rect, area);
  // Under a one-to-one mapping on a top-down surface the element is drawn in place: on a view
  // of the surface over the area (so a style sees the picture it would see on a copy of
  // that area), inside the DC's clip, and what it covers is made opaque. That leaves the
  // pixels a copy drawn on and copied back through the DC would leave, without the copies.
  Region drawn;
  RECT onSurface = area;
  if (oneToOne) OffsetRect(&onSurface, origin.x + corners[0].x - area.left, origin.y + corners[0].y - area.top);
  const RECT bounds = behind != nullptr ? behind->Bounds() : RECT{};
  const bool onTheSurface = onSurface.left >= bounds.left && onSurface.top >= bounds.top &&
                        onSurface.right <= bounds.right && onSurface.bottom <= bounds.bottom;
  if (oneToOne && onTheSurface && behind->Stride() > 0 && GetSurfaceDrawClip(dc, &drawn)) {
    drawn.Intersect(onSurface);
    if (drawn.IsEmpty()) return S_OK;
    drawn.Offset(-onSurface.left, -onSurface.top);
    Surface view(behind->Row(onSurface.top) + onSurface.left, width, height, behind->Stride());
    OffsetRect(&target, -area.left, -area.top);
    Renderer().DrawBackground(view, theme->Class, part, state, target, drawn);
    for (const RECT& r : drawn.Rects())
      for (int y = r.top; y < r.bottom; ++y) MakeRowOpaque(view.Row(y) + r.left, r.right - r.left);
    return S_OK;
  }

  // Otherwise the element is drawn on a copy of the pixels behind it and copied back through
  // the DC, so transparent parts keep the background and the DC's mapping and clip apply.
  ScratchDC scratch(dc, width, height);
  Surface* pixels = scratch.Get() != nullptr ? SurfaceOfDC(scratch.Get()) : nullptr;
  if (pixels == nullptr) return E_FAIL;
  // Under a one-to-one mapping the pixels behind are copied straight from the surface;
  // scaled or mirrored mappings go through the blit, which applies them.
  if (oneToOne) {
    pixels->CopyFrom(*behind, origin.x + corners[0].x, origin.y + corners[0].y, 0, 0, width, height);
  } else {
    BitBlt(scratch.Get(), 0, 0, width, height, dc, area.left, area.top, SRCCOPY);
  }
  OffsetRect(&target, -area.left, -area.top);
  Renderer().DrawBackground(*pixels, theme->Class, part, state, target, Region(pixels->Bounds()));
  BitBlt(dc, area.left, area.top, width, height, scratch.Get(), 0, 0, SRCCOPY);
  return S_OK;
}

HRESULT DrawThemeParentBackground(HWND hwnd, HDC dc, const RECT* rect) {
  if (dc == nullptr || !IsWindow(hwnd)) return E_INVALIDARG;
  HWND parent = GetParent(hwnd);
  if (parent == nullptr) return S_OK;
  POINT offset{0, 0};
  MapWindowPoints(hwnd, parent, &offset, 1);
  RECT parentClient;
  GetClientRect(parent, &parentClient);
  int saved = SaveDC(dc);
  if (saved == 0) return E_FAIL;
  if (rect != nullptr) IntersectClipRect(dc, rect->left, rect->top, rect->right, rect->bottom);
  OffsetViewportOrgEx(dc, -offset.x, -offset.y, nullptr);
  IntersectClipRect(dc, parentClient.left, parentClient.top, parentClient.right, parentClient.bottom);
  struct Restore {
    HDC dc;
    int level;
    ~Restore() { RestoreDC(dc, level); }
  } restore{dc, saved};
  SendMessage(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  SendMessage(parent, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  return S_OK;
}

HRESULT DrawThemeEdge(HTHEME theme, HDC dc, int /*part*/, int /*state*/, const RECT* dest, UINT edge,
                      UINT flags, RECT* contentRect) {
  if (!IsOpen(theme)) return E_HANDLE;
  if (dest == nullptr || dc == nullptr) return E_INVALIDARG;
  RECT r = *dest;
  if (!DrawEdge(dc, &r, edge, flags | (contentRect != nullptr ? BF_ADJUST : 0))) return E_FAIL;
  if (contentRect != nullptr) *contentRect = r;
  return S_OK;
}

HRESULT DrawThemeText(HTHEME theme, HDC dc, int part, int state, const char16_t* text, int count,
                      DWORD textFlags, DWORD textFlags2, const RECT* rect) {
  return DrawTextIn(theme, dc, part, state, text, count, textFlags, textFlags2, rect);
}

HRESULT DrawThemeText(HTHEME theme, HDC dc, int part, int state, const char* text, int count,
                      DWORD textFlags, DWORD textFlags2, const RECT* rect) {
  return DrawTextIn(theme, dc, part, state, text, count, textFlags, textFlags2, rect);
}

HRESULT GetThemeColor(HTHEME theme, int part, int state, int prop, COLORREF* color) {
  if (!IsOpen(theme)) return E_HANDLE;
  if (color == nullptr) return E_INVALIDARG;
  return Renderer().GetColor(theme->Class, part, state, prop, color) ? S_OK : E_PROP_ID_UNSUPPORTED;
}

HRESULT GetThemePartSize(HTHEME theme, HDC /*dc*/, int part, int state, const RECT* rect,
                         THEMESIZE size, SIZE* result) {
  if (!IsOpen(theme)) return E_HANDLE;
  if (result == nullptr) return E_INVALIDARG;
  ThemeLook look = DescribeThemeElement(theme->Class, part, state);
  Margins m = ContentMargins(look);
  SIZE borders{m.left + m.right, m.top + m.bottom};
  SIZE natural = NaturalSize(look);
  if (natural.cx == 0 && natural.cy == 0) natural = borders;
  switch (size) {
    case TS_MIN:
    case TS_TRUE:
      *result = natural;
      break;
    case TS_DRAW:
      *result = natural;
      if (rect != nullptr) {
        result->cx = std::min<LONG>(result->cx, std::max<LONG>(rect->right - rect->left, 0));
        result->cy = std::min<LONG>(result->cy, std::max<LONG>(rect->bottom - rect->top, 0));
      }
      break;
    default:
      return E_INVALIDARG;
  }
  return S_OK;
}

HRESULT GetThemeBackgroundContentRect(HTHEME theme, HDC /*dc*/, int part, int state,
                                      const RECT* bounding, RECT* content) {
  if (!IsOpen(theme)) return E_HANDLE;
  if (bounding == nullptr || content == nullptr) return E_INVALIDARG;
  Margins m = ContentMargins(DescribeThemeElement(theme->Class, part, state));
  RECT r{bounding->left + m.left, bounding->top + m.top, bounding->right - m.right, bounding->bottom - m.bottom};
  // A rectangle smaller than the borders keeps an empty middle rather than turning inside out.
  if (r.right < r.left) r.left = r.right = static_cast<LONG>((std::int64_t{bounding->left} + bounding->right) / 2);
  if (r.bottom < r.top) r.top = r.bottom = static_cast<LONG>((std::int64_t{bounding->top} + bounding->bottom) / 2);
  *content = r;
  return S_OK;
}

namespace {

template <typename Char>
HRESULT TextExtent(HTHEME theme, HDC dc, const Char* text, int count, DWORD textFlags,
                   const RECT* bounding, RECT* extent) {
  if (!IsOpen(theme)) return E_HANDLE;
  if (dc == nullptr || text == nullptr || extent == nullptr) return E_INVALIDARG;
  RECT r = bounding != nullptr ? *bounding : RECT{0, 0, 0, 0};
  if (bounding == nullptr || (textFlags & DT_WORDBREAK) == 0) r.right = r.left;
  DWORD flags = (textFlags | DT_CALCRECT) & ~(DT_MODIFYSTRING | DT_VCENTER | DT_BOTTOM);
  if (::DrawText(dc, text, count, &r, flags) == 0 && count != 0 && text[0] != 0) return E_FAIL;
  *extent = r;
  return S_OK;
}

}  // namespace

HRESULT GetThemeTextExtent(HTHEME theme, HDC dc, int /*part*/, int /*state*/, const char16_t* text,
                           int count, DWORD textFlags, const RECT* bounding, RECT* extent) {
  return TextExtent(theme, dc, text, count, textFlags, bounding, extent);
}

HRESULT GetThemeTextExtent(HTHEME theme, HDC dc, int /*part*/, int /*state*/, const char* text,
                           int count, DWORD textFlags, const RECT* bounding, RECT* extent) {
  return TextExtent(theme, dc, text, count, textFlags, bounding, extent);
}

BOOL IsThemeBackgroundPartiallyTransparent(HTHEME theme, int part, int state) {
  if (!IsOpen(theme)) return 0;
  return PartiallyTransparent(DescribeThemeElement(theme->Class, part, state)) ? 1 : 0;
}
