// The built-in look: flat faces and one-pixel borders in fixed colours, drawn with
// regions on the surface, so headless runs draw every element the same way everywhere.
#include <algorithm>

#include "platform/ui/window/themes.h"

namespace {

constexpr std::uint32_t Px(int r, int g, int b) {
  return 0xFF000000u | (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
         static_cast<std::uint32_t>(b);
}

struct PlainColors {
  std::uint32_t face, border;
};

constexpr std::uint32_t kWindow = Px(255, 255, 255);
constexpr std::uint32_t kFace = Px(240, 240, 240);
constexpr std::uint32_t kPlainBorder = Px(173, 173, 173);
constexpr std::uint32_t kAccent = Px(0, 120, 215);
constexpr std::uint32_t kGlyph = Px(32, 32, 32);
constexpr std::uint32_t kGlyphDisabled = Px(160, 160, 160);
constexpr std::uint32_t kTrack = Px(232, 232, 232);

PlainColors ButtonColors(const ThemeLook& look) {
  if (look.Disabled) return {Px(244, 244, 244), Px(191, 191, 191)};
  if (look.Pressed) return {Px(204, 228, 247), Px(0, 84, 153)};
  if (look.Hot) return {Px(229, 241, 251), kAccent};
  if (look.Selected) return {Px(204, 228, 247), Px(0, 84, 153)};
  return {Px(225, 225, 225), kPlainBorder};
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

}  // namespace

std::unique_ptr<ThemeRenderer> CreatePlainThemeRenderer() { return std::make_unique<PlainThemeRenderer>(); }
