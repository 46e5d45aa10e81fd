#include "platform/ui/themes.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/colors.h"
#include "platform/ui/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"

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
bool FindClass(std::string_view list, TThemedElement* found) {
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

// ---------------------------------------------------------------------------------------
// The built-in look: flat faces and one-pixel borders in fixed colours, drawn with
// regions, so headless runs are deterministic.

constexpr std::uint32_t Px(int r, int g, int b) {
  return 0xFF000000u | (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
         static_cast<std::uint32_t>(b);
}

struct PlainColors {
  std::uint32_t face, border;
};

constexpr std::uint32_t kWindow = Px(255, 255, 255);
constexpr std::uint32_t kFace = Px(240, 240, 240);
constexpr std::uint32_t kBorder = Px(173, 173, 173);
constexpr std::uint32_t kAccent = Px(0, 120, 215);
constexpr std::uint32_t kGlyph = Px(32, 32, 32);
constexpr std::uint32_t kGlyphDisabled = Px(160, 160, 160);
constexpr std::uint32_t kTrack = Px(232, 232, 232);

PlainColors ButtonColors(const ThemeLook& look) {
  if (look.Disabled) return {Px(244, 244, 244), Px(191, 191, 191)};
  if (look.Pressed) return {Px(204, 228, 247), Px(0, 84, 153)};
  if (look.Hot) return {Px(229, 241, 251), kAccent};
  if (look.Selected) return {Px(204, 228, 247), Px(0, 84, 153)};
  return {Px(225, 225, 225), kBorder};
}

void FillShape(Surface& s, Region shape, const Region& clip, std::uint32_t pixel) {
  shape.Intersect(clip);
  for (const RECT& r : shape.Rects()) s.Fill(r, pixel);
}

void FillBox(Surface& s, const RECT& r, const Region& clip, std::uint32_t pixel) {
  if (r.right > r.left && r.bottom > r.top) FillShape(s, Region(r), clip, pixel);
}

RECT Inset(RECT r, int d) {
  InflateRect(&r, -d, -d);
  return r;
}

void FrameBox(Surface& s, const RECT& r, const Region& clip, std::uint32_t pixel) {
  Region ring(r);
  ring.Subtract(Inset(r, 1));
  FillShape(s, ring, clip, pixel);
}

// A filled triangle pointing dir, centred in r, as wide as about half of r's smaller side.
void PaintArrow(Surface& s, const RECT& r, ThemeArrow dir, const Region& clip, std::uint32_t pixel) {
  int w = r.right - r.left, h = r.bottom - r.top;
  int base = std::min(w, h) / 2;
  if (base % 2 == 0) --base;
  if (base < 3) base = 3;
  int rows = base / 2 + 1;
  int cx = r.left + w / 2, cy = r.top + h / 2;
  Region tri;
  for (int i = 0; i < rows; ++i) {
    int half = base / 2 - i;  // Row i counted from the wide side.
    switch (dir) {
      case ThemeArrow::Down:
        tri.Union(RECT{cx - half, cy - rows / 2 + i, cx + half + 1, cy - rows / 2 + i + 1});
        break;
      case ThemeArrow::Up:
        tri.Union(RECT{cx - half, cy + rows / 2 - i, cx + half + 1, cy + rows / 2 - i + 1});
        break;
      case ThemeArrow::Right:
        tri.Union(RECT{cx - rows / 2 + i, cy - half, cx - rows / 2 + i + 1, cy + half + 1});
        break;
      case ThemeArrow::Left:
        tri.Union(RECT{cx + rows / 2 - i, cy - half, cx + rows / 2 - i + 1, cy + half + 1});
        break;
      case ThemeArrow::None:
        break;
    }
  }
  FillShape(s, tri, clip, pixel);
}

// Diagonal rows of 2 x 2 dots in the bottom-right corner of r.
void PaintGrip(Surface& s, const RECT& r, const Region& clip) {
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col <= row; ++col) {
      int x = r.right - 3 - col * 4, y = r.bottom - 3 - (row - col) * 4;
      FillBox(s, RECT{x - 1, y - 1, x + 1, y + 1}, clip, Px(160, 160, 160));
    }
  }
}

void PaintCheckBox(Surface& s, const RECT& r, const ThemeLook& look, const Region& clip) {
  int side = std::min({r.right - r.left, r.bottom - r.top, 13});
  RECT box{r.left + (r.right - r.left - side) / 2, r.top + (r.bottom - r.top - side) / 2, 0, 0};
  box.right = box.left + side;
  box.bottom = box.top + side;
  PlainColors c = ButtonColors(look);
  std::uint32_t mark = look.Disabled ? kGlyphDisabled : kGlyph;
  if (look.Shape == ThemeShape::RadioButton) {
    FillShape(s, Region::FromEllipse(box), clip, c.border);
    FillShape(s, Region::FromEllipse(Inset(box, 1)), clip, look.Disabled ? c.face : kWindow);
    if (look.Check != 0) FillShape(s, Region::FromEllipse(Inset(box, 4)), clip, mark);
    return;
  }
  FillBox(s, box, clip, look.Disabled ? c.face : kWindow);
  FrameBox(s, box, clip, c.border);
  if (look.Check == 2) {
    FillBox(s, Inset(box, 3), clip, mark);
  } else if (look.Check == 1) {
    // A tick seven pixels wide and three thick, its lowest point in the third column.
    static constexpr int kTop[] = {2, 3, 4, 3, 2, 1, 0};
    int x0 = box.left + (side - 7) / 2, y0 = box.top + (side - 7) / 2;
    Region tick;
    for (int i = 0; i < 7; ++i) tick.Union(RECT{x0 + i, y0 + kTop[i], x0 + i + 1, y0 + kTop[i] + 3});
    FillShape(s, tick, clip, mark);
  }
}

void PaintButtonFace(Surface& s, const RECT& r, const ThemeLook& look, const Region& clip) {
  PlainColors c = ButtonColors(look);
  FillShape(s, Region::FromRoundRect(r, 3, 3), clip, c.border);
  FillBox(s, Inset(r, 1), clip, c.face);
  if (look.Defaulted && !look.Disabled) FrameBox(s, Inset(r, 1), clip, kAccent);
  if (look.Arrow != ThemeArrow::None) PaintArrow(s, Inset(r, 2), look.Arrow, clip, look.Disabled ? kGlyphDisabled : kGlyph);
}

class PlainThemeRenderer : public ThemeRenderer {
 public:
  void DrawBackground(Surface& s, TThemedElement cls, int part, int state, const RECT& r,
                      const Region& clip) override {
    ThemeLook look = DescribeThemeElement(cls, part, state);
    switch (look.Shape) {
      case ThemeShape::None:
        break;
      case ThemeShape::PushButton:
      case ThemeShape::DropDownButton:
      case ThemeShape::SpinButton:
      case ThemeShape::ArrowButton:
      case ThemeShape::ScrollThumb:
        PaintButtonFace(s, r, look, clip);
        break;
      case ThemeShape::ToolButton:
        if (look.Hot || look.Pressed || look.Selected) PaintButtonFace(s, r, look, clip);
        else if (look.Arrow != ThemeArrow::None)
          PaintArrow(s, Inset(r, 2), look.Arrow, clip, look.Disabled ? kGlyphDisabled : kGlyph);
        break;
      case ThemeShape::CheckBox:
      case ThemeShape::RadioButton:
        PaintCheckBox(s, r, look, clip);
        break;
      case ThemeShape::GroupBox:
        FrameBox(s, r, clip, look.Disabled ? Px(204, 204, 204) : Px(220, 220, 220));
        break;
      case ThemeShape::EditBox:
        FillBox(s, r, clip, look.Disabled || look.ReadOnly ? kFace : kWindow);
        FrameBox(s, r, clip, look.Focused ? kAccent : look.Hot ? Px(23, 23, 23) : Px(122, 122, 122));
        break;
      case ThemeShape::HeaderItem:
        FillBox(s, r, clip, look.Pressed ? Px(204, 228, 247) : look.Hot ? Px(217, 235, 249) : kWindow);
        FillBox(s, RECT{r.right - 1, r.top, r.right, r.bottom}, clip, Px(229, 229, 229));
        FillBox(s, RECT{r.left, r.bottom - 1, r.right, r.bottom}, clip, Px(229, 229, 229));
        break;
      case ThemeShape::SortArrow:
        PaintArrow(s, r, look.Arrow, clip, Px(96, 96, 96));
        break;
      case ThemeShape::ProgressBar:
        FillBox(s, r, clip, kTrack);
        FrameBox(s, r, clip, Px(188, 188, 188));
        break;
      case ThemeShape::ProgressChunk:
        FillBox(s, r, clip, Px(6, 176, 37));
        break;
      case ThemeShape::StatusBar:
      case ThemeShape::Fill:
        FillBox(s, r, clip, kFace);
        break;
      case ThemeShape::StatusPane:
        FillBox(s, RECT{r.right - 1, r.top + 2, r.right, r.bottom - 2}, clip, Px(215, 215, 215));
        break;
      case ThemeShape::Gripper:
      case ThemeShape::ScrollGripper:
      case ThemeShape::SizeBox:
        PaintGrip(s, r, clip);
        break;
      case ThemeShape::Separator:
        if (look.Vertical) {
          int y = (r.top + r.bottom) / 2;
          FillBox(s, RECT{r.left + 2, y, r.right - 2, y + 1}, clip, Px(200, 200, 200));
        } else {
          int x = (r.left + r.right) / 2;
          FillBox(s, RECT{x, r.top + 2, x + 1, r.bottom - 2}, clip, Px(200, 200, 200));
        }
        break;
      case ThemeShape::TreeItem:
        if (look.Selected) FillBox(s, r, clip, Px(204, 232, 255));
        else if (look.Hot) FillBox(s, r, clip, Px(229, 243, 255));
        break;
      case ThemeShape::TreeGlyph: {
        int side = std::min({r.right - r.left, r.bottom - r.top, 9});
        RECT box{r.left + (r.right - r.left - side) / 2, r.top + (r.bottom - r.top - side) / 2, 0, 0};
        box.right = box.left + side;
        box.bottom = box.top + side;
        FillBox(s, box, clip, kWindow);
        FrameBox(s, box, clip, Px(145, 145, 145));
        int cy = (box.top + box.bottom) / 2, cx = (box.left + box.right) / 2;
        FillBox(s, RECT{box.left + 2, cy, box.right - 2, cy + 1}, clip, kGlyph);
        if (!look.Open) FillBox(s, RECT{cx, box.top + 2, cx + 1, box.bottom - 2}, clip, kGlyph);
        break;
      }
      case ThemeShape::ScrollTrack:
        FillBox(s, r, clip, look.Pressed ? Px(200, 200, 200) : kTrack);
        break;
      case ThemeShape::ExplorerBackground:
        FillBox(s, r, clip, Px(214, 223, 247));
        break;
      case ThemeShape::ExplorerHeader:
      case ThemeShape::ExplorerGroupHead:
        FillBox(s, r, clip, Px(198, 211, 247));
        break;
      case ThemeShape::ExplorerGroup:
        FillBox(s, r, clip, Px(239, 243, 255));
        FrameBox(s, r, clip, kWindow);
        break;
    }
  }

  bool GetColor(TThemedElement cls, int part, int state, int prop, COLORREF* color) override {
    ThemeLook look = DescribeThemeElement(cls, part, state);
    PlainColors c = ButtonColors(look);
    switch (prop) {
      case TMT_TEXTCOLOR:
        *color = look.Disabled ? RGB(131, 131, 131) : RGB(0, 0, 0);
        if (look.Shape == ThemeShape::GroupBox && !look.Disabled) *color = RGB(0, 70, 213);
        return true;
      case TMT_BORDERCOLOR:
        *color = Surface::ToColorRef(look.Shape == ThemeShape::EditBox ? Px(122, 122, 122) : c.border);
        return true;
      case TMT_FILLCOLOR:
        *color = Surface::ToColorRef(look.Shape == ThemeShape::EditBox ? kWindow : c.face);
        return true;
      case TMT_EDGELIGHTCOLOR:
      case TMT_EDGEHIGHLIGHTCOLOR:
        *color = RGB(255, 255, 255);
        return true;
      case TMT_EDGESHADOWCOLOR:
        *color = RGB(160, 160, 160);
        return true;
      case TMT_EDGEDKSHADOWCOLOR:
        *color = RGB(105, 105, 105);
        return true;
      case TMT_EDGEFILLCOLOR:
        *color = Surface::ToColorRef(kFace);
        return true;
      default:
        return false;
    }
  }
};

ThemeRenderer& Renderer() {
  static PlainThemeRenderer plain;
  ThemeRenderer* installed = InstalledRenderer().get();
  return installed != nullptr ? *installed : plain;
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
  if (!FindClass(classList, &cls)) return nullptr;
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

  // The element is drawn on a copy of the pixels behind it and copied back through the DC,
  // so transparent parts keep the background and the DC's mapping and clip apply.
  int width = area.right - area.left, height = area.bottom - area.top;
  ScratchDC scratch(dc, width, height);
  Surface* pixels = scratch.Get() != nullptr ? SurfaceOfDC(scratch.Get()) : nullptr;
  if (pixels == nullptr) return E_FAIL;
  // Under a one-to-one mapping the pixels behind are copied straight from the surface;
  // scaled or mirrored mappings go through the blit, which applies them.
  POINT origin, corners[2] = {{area.left, area.top}, {area.right, area.bottom}};
  Surface* behind = SurfaceOfDC(dc);
  if (behind != nullptr && GetDCOrgEx(dc, &origin) && LPtoDP(dc, corners, 2) &&
      corners[1].x - corners[0].x == width && corners[1].y - corners[0].y == height) {
    pixels->CopyFrom(*behind, origin.x + corners[0].x, origin.y + corners[0].y, 0, 0, width, height);
  } else {
    BitBlt(scratch.Get(), 0, 0, width, height, dc, area.left, area.top, SRCCOPY);
  }
  RECT target = LimitToVisible(*rect, area);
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

HRESULT DrawThemeEdge(HTHEME theme, HDC dc, int part, int state, const RECT* dest, UINT edge,
                      UINT flags, RECT* contentRect) {
  (void)part;
  (void)state;
  if (!IsOpen(theme)) return E_HANDLE;
  if (dest == nullptr || dc == nullptr) return E_INVALIDARG;
  RECT r = *dest;
  if (!DrawEdge(dc, &r, edge, flags | (contentRect != nullptr ? BF_ADJUST : 0))) return E_FAIL;
  if (contentRect != nullptr) *contentRect = r;
  return S_OK;
}

HRESULT DrawThemeText(HTHEME theme, HDC dc, int part, int state, const char16_t* text, int count,
                      DWORD textFlags, DWORD textFlags2, const RECT* rect) {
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

HRESULT DrawThemeText(HTHEME theme, HDC dc, int part, int state, const char* text, int count,
                      DWORD textFlags, DWORD textFlags2, const RECT* rect) {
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

HRESULT GetThemeColor(HTHEME theme, int part, int state, int prop, COLORREF* color) {
  if (!IsOpen(theme)) return E_HANDLE;
  if (color == nullptr) return E_INVALIDARG;
  return Renderer().GetColor(theme->Class, part, state, prop, color) ? S_OK : E_PROP_ID_UNSUPPORTED;
}

HRESULT GetThemePartSize(HTHEME theme, HDC dc, int part, int state, const RECT* rect,
                         THEMESIZE size, SIZE* result) {
  (void)dc;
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

HRESULT GetThemeBackgroundContentRect(HTHEME theme, HDC dc, int part, int state,
                                      const RECT* bounding, RECT* content) {
  (void)dc;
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

HRESULT GetThemeTextExtent(HTHEME theme, HDC dc, int part, int state, const char16_t* text,
                           int count, DWORD textFlags, const RECT* bounding, RECT* extent) {
  (void)part;
  (void)state;
  return TextExtent(theme, dc, text, count, textFlags, bounding, extent);
}

HRESULT GetThemeTextExtent(HTHEME theme, HDC dc, int part, int state, const char* text,
                           int count, DWORD textFlags, const RECT* bounding, RECT* extent) {
  (void)part;
  (void)state;
  return TextExtent(theme, dc, text, count, textFlags, bounding, extent);
}

BOOL IsThemeBackgroundPartiallyTransparent(HTHEME theme, int part, int state) {
  if (!IsOpen(theme)) return 0;
  return PartiallyTransparent(DescribeThemeElement(theme->Class, part, state)) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------
// Theme services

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
