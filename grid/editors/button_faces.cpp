#include "grid/editors/button_faces.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/graphics/imagelist.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/themes.h"

namespace {

// Rounds half to even, as the faces' size and colour rules expect.
Integer RoundEven(double v) { return static_cast<Integer>(std::nearbyint(v)); }

Byte Channel(double v) { return static_cast<Byte>(std::clamp(RoundEven(v), 0, 255)); }

// Per channel from - (from - to) x num / den.
COLORREF Blend(COLORREF from, COLORREF to, Integer num, Integer den) {
  auto ch = [&](int shift) {
    const double a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
    return static_cast<COLORREF>(Channel(a - (a - b) * num / den)) << shift;
  };
  return ch(0) | ch(8) | ch(16);
}

void Fill(HDC dc, const TRect& r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

TRect Shrunk(TRect r, Integer by) { return TRect{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

// A theme handle for one drawing, closed on the way out.
class Theme {
 public:
  explicit Theme(const char* cls) : theme_(OpenThemeData(nullptr, cls)) {}
  ~Theme() {
    if (theme_ != nullptr) CloseThemeData(theme_);
  }
  Theme(const Theme&) = delete;
  Theme& operator=(const Theme&) = delete;
  void Draw(HDC dc, int part, int state, const TRect& r) {
    if (theme_ != nullptr) DrawThemeBackground(theme_, dc, part, state, &r, nullptr);
  }

 private:
  HTHEME theme_;
};

// Normal 1, hot 2, pressed 3, disabled 4: the state numbering every themed button shares.
int ThemedState(bool pressed, bool active, bool enabled) {
  if (!enabled) return 4;
  if (pressed) return 3;
  return active ? 2 : 1;
}

// The button frame behind the ellipsis, plus/minus and arrow glyphs; returns the glyph
// area (moved a pixel right and down when pressed).
TRect DrawGlyphFrame(HDC dc, TRect r, bool pressed, bool active, bool flat, bool enabled) {
  TRect area;
  if (ThemesActive()) {
    int state = ThemedState(pressed, active, enabled);
    if (flat) {
      if (state == 1) state = 2;  // a flat face shows at least the hot look
      Theme("Toolbar").Draw(dc, TP_BUTTON, state, r);
    } else {
      Theme("Button").Draw(dc, BP_PUSHBUTTON, state, r);
    }
    area = Shrunk(r, 2);
  } else if (flat) {
    Fill(dc, r, GetSysColor(COLOR_BTNFACE));
    area = Shrunk(r, 1);
  } else {
    DrawEdge(dc, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
    area = Shrunk(r, 2);
  }
  if (pressed) OffsetRect(&area, 1, 1);
  return area;
}

// Fills the glyph rectangles: a gradient row by row from the glyph's top with themes,
// solid (with an embossed copy when disabled) without.
void PaintGlyph(HDC dc, const std::vector<TRect>& parts, bool enabled) {
  if (parts.empty()) return;
  if (ThemesActive()) {
    Integer top = parts[0].top, bottom = parts[0].bottom;
    for (const TRect& p : parts) top = std::min<Integer>(top, p.top), bottom = std::max<Integer>(bottom, p.bottom);
    const TColor start = enabled ? MixColors(cl3DDkShadow, clBlack, 30) : clGrayText;
    const TColor end = enabled ? cl3DDkShadow : MixColors(clGrayText, clWhite, 30);
    const Integer rows = bottom - top;
    for (Integer y = top; y < bottom; ++y) {
      const COLORREF c = Blend(ColorToRGB(start), ColorToRGB(end), y - top, std::max<Integer>(rows - 1, 1));
      for (const TRect& p : parts)
        if (y >= p.top && y < p.bottom) Fill(dc, TRect{p.left, y, p.right, y + 1}, c);
    }
    return;
  }
  if (!enabled) {
    for (TRect p : parts) {
      OffsetRect(&p, 1, 1);
      Fill(dc, p, GetSysColor(COLOR_BTNHIGHLIGHT));
    }
  }
  const COLORREF c = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_BTNSHADOW);
  for (const TRect& p : parts) Fill(dc, p, c);
}

void DrawEllipsis(HDC dc, const TRect& r, bool pressed, bool active, bool flat, bool enabled) {
  const TRect a = DrawGlyphFrame(dc, r, pressed, active, flat, enabled);
  const Integer w = a.right - a.left, h = a.bottom - a.top;
  const Integer s = w > 7 ? 2 : 1;
  const Integer g = w < 12 ? 1 : 2;
  const Integer x = a.left + w / 2 - s / 2, y = a.top + h / 2 - s / 2;
  std::vector<TRect> dots;
  for (Integer i = -1; i <= 1; ++i) dots.push_back(TRect{x + i * (g + s), y, x + i * (g + s) + s, y + s});
  PaintGlyph(dc, dots, enabled);
}

void DrawPlusMinus(HDC dc, const TRect& r, bool plus, bool pressed, bool active, bool flat, bool enabled) {
  const TRect a = DrawGlyphFrame(dc, r, pressed, active, flat, enabled);
  const Integer w = a.right - a.left, h = a.bottom - a.top;
  const Integer m = std::min(w, h);
  Integer len = std::max(m * 4 / 7, 1);
  const Integer t = std::max(len / 3, 1);
  if (!flat) ++len;
  if (((len - (flat ? 1 : 0)) & 1) == (m & 1)) --len;
  if (plus && (len & 1) != (t & 1)) len += m < 12 ? 1 : -1;
  const Integer left = a.left + (w - len) / 2, top = a.top + (h - t) / 2;
  std::vector<TRect> bars{TRect{left, top, left + len, top + t}};
  if (plus) {
    const Integer vl = a.left + (w - t) / 2, vt = a.top + (h - len) / 2;
    bars.push_back(TRect{vl, vt, vl + t, vt + len});
  }
  PaintGlyph(dc, bars, enabled);
}

// A triangle w wide with w div 2 + 1 rows, wide side first for a down arrow.
void DrawArrow(HDC dc, TRect face, bool down, bool pressed, bool enabled) {
  const bool themed = ThemesActive();
  const Integer m = std::min(face.right - face.left, face.bottom - face.top);
  const Integer w = m >= 19 ? 9 : m >= 16 ? 7 : (m > 11 || themed) ? 5 : 3;
  const Integer rows = w / 2 + 1;
  Integer x0 = (face.left + face.right - w) / 2, y0 = (face.top + face.bottom - rows) / 2;
  if (pressed) ++x0, ++y0;
  const TColor wide = enabled ? MixColors(cl3DDkShadow, clBlack, 30) : clGrayText;
  const TColor tip = enabled ? cl3DDkShadow : MixColors(clGrayText, clWhite, 30);
  const COLORREF solid = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  for (Integer j = 0; j < rows; ++j) {
    const Integer from = down ? j : w / 2 - j, to = down ? w - j : w / 2 + j + 1;
    const Integer fromWide = down ? j : rows - 1 - j;
    const COLORREF c = themed ? Blend(ColorToRGB(wide), ColorToRGB(tip), fromWide, std::max<Integer>(rows - 1, 1)) : solid;
    Fill(dc, TRect{x0 + from, y0 + j, x0 + to, y0 + j + 1}, c);
  }
}

void DrawSystemFace(HDC dc, TButtonFaceKindEh kind, TRect r, Byte half, bool pressed, bool active, bool flat,
                    bool enabled) {
  if (ThemesActive()) {
    const int state = ThemedState(pressed, active, enabled);
    if (kind == bfkDropDown) Theme("ComboBox").Draw(dc, CP_DROPDOWNBUTTON, state, r);
    else Theme("Spin").Draw(dc, half == 0 ? SPNP_UP : SPNP_DOWN, state, r);
    return;
  }
  UINT flags = kind == bfkDropDown ? DFCS_SCROLLCOMBOBOX : half == 0 ? DFCS_SCROLLUP : DFCS_SCROLLDOWN;
  if (pressed) flags |= DFCS_PUSHED;
  if (flat) flags |= DFCS_FLAT;
  if (!enabled) flags |= DFCS_INACTIVE;
  DrawFrameControl(dc, &r, DFC_SCROLL, flags);
}

// A face of the key's size drawn into a new bitmap.
std::unique_ptr<TBitmap> DrawFace(const TButtonFaceKeyEh& key) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetSize(std::max(key.Width, 0), std::max(key.Height, 0));
  TCanvas* c = bitmap->GetCanvas();
  const TRect r{0, 0, bitmap->GetWidth(), bitmap->GetHeight()};
  c->GetBrush()->SetColor(clBtnFace);
  c->FillRect(r);
  HDC dc = c->GetHandle();
  if (key.Kind == bfkCheckBox)
    DrawCheckBoxFace(dc, r, key.CheckState, key.Active, key.Pressed, key.Flat, key.Enabled);
  else if (key.Kind <= bfkAltUpDown)
    DrawButtonFaceKind(dc, key.Kind, r, key.UpDownHalf, key.Pressed, key.Active, key.Flat, key.Enabled);
  return bitmap;
}

// Copies the cached face of key into r.
void PutFace(TCanvas* canvas, const TRect& r, TButtonFaceKeyEh key) {
  key.Width = r.right - r.left;
  key.Height = r.bottom - r.top;
  if (key.Width <= 0 || key.Height <= 0) return;
  TBitmap* face = ButtonsBitmapCache().GetButtonBitmap(key);
  StretchBlt(canvas->GetHandle(), r.left, r.top, key.Width, key.Height, face->GetCanvas()->GetHandle(), 0, 0,
             face->GetWidth(), face->GetHeight(), SRCCOPY);
}

void FrameColor(HDC dc, const TRect& r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FrameRect(dc, &r, brush);
  DeleteObject(brush);
}

// The centred square of r's smaller side; an odd pixel left over stays free at the right
// or the bottom.
TRect CentredSquare(const TRect& r) {
  const Integer w = r.right - r.left, h = r.bottom - r.top, s = std::min(w, h);
  const Integer left = r.left + (w - s) / 2, top = r.top + (h - s) / 2;
  return TRect{left, top, left + s, top + s};
}

// Measured on first use rather than at static initialisation, when no screen exists yet to
// measure its font; it keeps that first value.
Integer flatEditButtonWidth = 0;

}  // namespace

TBitmap* TButtonsBitmapCache::GetButtonBitmap(const TButtonFaceKeyEh& asked) {
  // A negative size draws as an empty face; folding it to 0 keeps the never-trimmed cache
  // at one entry for all of them.
  TButtonFaceKeyEh key = asked;
  key.Width = std::max(key.Width, 0);
  key.Height = std::max(key.Height, 0);
  for (Entry& e : entries_)
    if (e.Key == key) return e.Bitmap.get();
  entries_.push_back(Entry{key, DrawFace(key)});
  return entries_.back().Bitmap.get();
}

TButtonsBitmapCache& ButtonsBitmapCache() {
  static TButtonsBitmapCache cache;
  return cache;
}

void FlushButtonsBitmapCache() { ButtonsBitmapCache().Clear(); }

Integer DefaultFlatEditButtonWidth() {
  if (flatEditButtonWidth == 0) flatEditButtonWidth = MeasureFlatEditButtonWidth();
  return flatEditButtonWidth;
}

bool ThemesActive() { return IsThemeActive() && IsAppThemed(); }

TColor MixColors(TColor color1, TColor color2, Integer percent) {
  const COLORREF a = ColorToRGB(color1), b = ColorToRGB(color2);
  auto ch = [&](int shift) {
    const double x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
    return static_cast<TColor>(Channel(x + percent * (y - x) / 100.0)) << shift;
  };
  return ch(0) | ch(8) | ch(16);
}

void FillVerticalGradient(TCanvas* canvas, const TRect& r, TColor topColor, TColor bottomColor) {
  const Integer n = r.bottom - r.top;
  if (n < 2) return;
  HDC dc = canvas->GetHandle();
  const COLORREF top = ColorToRGB(topColor), bottom = ColorToRGB(bottomColor);
  for (Integer i = 0; i < n; ++i) Fill(dc, TRect{r.left, r.top + i, r.right, r.top + i + 1}, Blend(top, bottom, i, n - 1));
}

void DrawGradientSegments(HDC dc, TPoint origin, const std::vector<TGradientSegment>& segments, TColor endColor,
                          TColor startColor) {
  const Integer n = static_cast<Integer>(segments.size());
  const COLORREF start = ColorToRGB(startColor), end = ColorToRGB(endColor);
  for (Integer i = 0; i < n; ++i) {
    HPEN pen = CreatePen(PS_SOLID, 1, Blend(start, end, i, std::max(n - 1, 1)));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, origin.x + segments[i].first.x, origin.y + segments[i].first.y, nullptr);
    LineTo(dc, origin.x + segments[i].second.x, origin.y + segments[i].second.y);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
}

Integer EditButtonHeightForWidth(Integer width, bool flat) { return flat ? RoundEven(width * 3 / 2.0) : width; }

Integer MeasureFlatEditButtonWidth() {
  HDC dc = GetDC(nullptr);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  ReleaseDC(nullptr, dc);
  Integer w = RoundEven(tm.tmHeight * 2 / 3.0);
  if (ThemesActive() == ((w & 1) != 0)) ++w;  // even with themes, odd without
  return std::min(w, GetSystemMetrics(SM_CXVSCROLL));
}

TRect PlaceCheckBoxRect(const TRect& client, TAlignment alignment, TTextLayout layout) {
  const Integer cw = client.right - client.left, ch = client.bottom - client.top;
  const Integer w = std::min(CheckBoxGlyphWidth, cw), h = std::min(CheckBoxGlyphHeight, ch);
  Integer left = client.left, top = client.top;
  if (cw > CheckBoxGlyphWidth) {
    if (alignment == taRightJustify) left = client.right - w;
    else if (alignment == taCenter) left = client.left + cw / 2 - w / 2;
  }
  if (ch > CheckBoxGlyphHeight) {
    if (layout == tlCenter) top = client.top + ch / 2 - h / 2;
    else if (layout == tlBottom) top = client.bottom - h;
  }
  return TRect{left, top, left + w, top + h};
}

void DrawCheckBoxFace(HDC dc, const TRect& r, TCheckBoxState state, bool active, bool pressed, bool flat,
                      bool enabled) {
  const TRect square = CentredSquare(r);
  TRect face = square;
  int saved = 0;
  if (flat) {
    saved = SaveDC(dc);
    IntersectClipRect(dc, square.left + 1, square.top + 1, square.right - 1, square.bottom - 1);
    face = Shrunk(square, -1);  // the face's own edge falls outside the clip
  }
  if (ThemesActive()) {
    const int base = state == cbChecked ? CBS_CHECKEDNORMAL : state == cbGrayed ? CBS_MIXEDNORMAL : CBS_UNCHECKEDNORMAL;
    Theme("Button").Draw(dc, BP_CHECKBOX, enabled ? base : base + 3, face);
  } else {
    UINT flags = state == cbChecked ? DFCS_BUTTONCHECK | DFCS_CHECKED
                 : state == cbGrayed ? DFCS_BUTTON3STATE | DFCS_CHECKED
                                     : DFCS_BUTTONCHECK;
    if (!enabled) flags |= DFCS_INACTIVE;
    if (pressed) flags |= DFCS_PUSHED;
    DrawFrameControl(dc, &face, DFC_BUTTON, flags);
  }
  if (flat) {
    RestoreDC(dc, saved);
    FrameColor(dc, square, GetSysColor(active ? COLOR_BTNFACE : COLOR_BTNSHADOW));
  }
}

void DrawButtonFaceKind(HDC dc, TButtonFaceKindEh kind, const TRect& rect, Byte half, bool pressed, bool active,
                        bool flat, bool enabled) {
  const bool themed = ThemesActive();
  const bool clipped = flat && active && !themed;
  int saved = 0;
  if (clipped) {
    saved = SaveDC(dc);
    IntersectClipRect(dc, rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1);
  }
  // A flat classic face draws its raised edge outside the rectangle.
  TRect r = flat && !themed ? Shrunk(rect, active ? -1 : -2) : rect;
  switch (kind) {
    case bfkDropDown:
    case bfkUpDown:
      DrawSystemFace(dc, kind, r, half, pressed, active, flat, enabled);
      break;
    case bfkEllipsis:
      DrawEllipsis(dc, r, pressed, active, flat, enabled);
      break;
    case bfkPlus:
    case bfkMinus:
      DrawPlusMinus(dc, r, kind == bfkPlus, pressed, active, flat, enabled);
      break;
    case bfkAltDropDown:
    case bfkAltUpDown: {
      if (kind == bfkAltUpDown && themed) {
        if (half == 0) ++r.bottom;
        else --r.top;
      }
      DrawGlyphFrame(dc, r, pressed, active, flat, enabled);
      DrawArrow(dc, r, kind == bfkAltDropDown || half == 1, pressed, enabled);
      break;
    }
    case bfkCheckBox:
      break;
  }
  if (clipped) {
    RestoreDC(dc, saved);
    TRect edge = rect;
    DrawEdge(dc, &edge, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  }
}

void DrawEditButtonFace(TCanvas* canvas, const TRect& rect, TColor background, TCheckBoxState state, bool enabled,
                        bool active, bool flat, Integer pressedPart, TButtonFaceKindEh kind) {
  HDC dc = canvas->GetHandle();
  const bool themed = ThemesActive();
  const COLORREF back = ColorToRGB(background);
  TButtonFaceKeyEh key;
  key.Kind = kind;
  key.Flat = flat;
  key.Active = active;
  key.Enabled = enabled;
  if (kind == bfkCheckBox) {
    key.Flat = flat && !themed;
    key.Pressed = pressedPart != 0;
    key.CheckState = state;
    TRect square = CentredSquare(rect);
    if (key.Flat) square = Shrunk(square, 1);
    PutFace(canvas, square, key);
    if (key.Flat) {
      square = Shrunk(square, -1);
      if (active) DrawEdge(dc, &square, BDR_SUNKENOUTER, BF_RECT);
      else FrameColor(dc, square, back);
    }
    return;
  }
  const bool quiet = flat && !active && !themed;
  TRect r = quiet ? Shrunk(rect, 1) : rect;
  if (kind == bfkUpDown || kind == bfkAltUpDown) {
    const TRect whole = quiet ? Shrunk(r, -1) : r;
    const Integer h = whole.bottom - whole.top;
    TRect top{whole.left, whole.top, whole.right, whole.top + h / 2};
    TRect bottom{whole.left, whole.bottom - h / 2, whole.right, whole.bottom};
    // Between the halves: the rows neither half covers take the background. That is the odd
    // middle row; in the quiet flat look each half gives up a pixel on every side, so the gap
    // grows by a row each way: rows 9-10 of a 20-pixel face, 9-11 of a 21-pixel one. It never
    // takes a row from a half, so an even face keeps two halves of equal height, as it does
    // in every other look.
    TRect between{whole.left, top.bottom, whole.right, bottom.top};
    if (quiet) {
      top = Shrunk(top, 1);
      bottom = Shrunk(bottom, 1);
      between.top -= 1;
      between.bottom += 1;
    }
    key.Pressed = pressedPart == 1;
    key.UpDownHalf = 0;
    PutFace(canvas, top, key);
    key.Pressed = pressedPart == 2;
    key.UpDownHalf = 1;
    PutFace(canvas, bottom, key);
    if (between.bottom > between.top) Fill(dc, between, back);
  } else {
    key.Pressed = pressedPart != 0;
    PutFace(canvas, r, key);
  }
  if (quiet) FrameColor(dc, Shrunk(r, -1), back);
}

void DrawImageCentered(TCanvas* canvas, const TRect& r, TCustomImageList* images, bool selected, Integer index) {
  if (images == nullptr) return;
  const Integer w = images->GetWidth(), h = images->GetHeight();
  const Integer x = r.left + (r.right - r.left - w) / 2, y = r.top + (r.bottom - r.top - h) / 2;
  HDC dc = canvas->GetHandle();
  const bool clip = w > r.right - r.left || h > r.bottom - r.top;
  int saved = 0;
  if (clip) {
    saved = SaveDC(dc);
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  }
  if (selected && images->GetBlendColor() != clDefault && index >= 0 && index < images->GetCount()) {
    // The selected look blends with the highlight colour whatever blend colour the list
    // keeps (the list's own default blends nothing); a copy of the one image takes it, as
    // changing the list itself would tell every control that shows it.
    TCustomImageList selectedLook(w, h);
    selectedLook.SetMasked(images->GetMasked());
    selectedLook.SetBkColor(images->GetBkColor());
    selectedLook.SetBlendColor(clDefault);
    selectedLook.AddImage(images, index);
    selectedLook.Draw(canvas, x, y, 0, dsSelected, images->GetImageType());
  } else {
    images->Draw(canvas, x, y, index, selected ? dsSelected : images->GetDrawingStyle(), images->GetImageType());
  }
  if (clip) RestoreDC(dc, saved);
}

void DrawDottedLine(TCanvas* canvas, TPoint from, Integer length, bool parity, bool horizontal) {
  if (length <= 0) return;
  const Integer pen = std::max(canvas->GetPen()->GetWidth(), 1);
  if ((((from.x + from.y) & 1) != 0) != parity) {
    if (horizontal) ++from.x;
    else ++from.y;
    --length;
  }
  const Integer count = length / (2 * pen) + length % 2;
  std::vector<POINT> points;
  std::vector<DWORD> counts;
  for (Integer i = 0; i < count; ++i) {
    const Integer d = i * 2 * pen;
    const POINT p = horizontal ? POINT{from.x + d, from.y} : POINT{from.x, from.y + d};
    points.push_back(p);
    points.push_back(horizontal ? POINT{p.x + 1, p.y} : POINT{p.x, p.y + 1});
    counts.push_back(2);
  }
  if (counts.empty()) return;
  // The canvas's current pen: a pen changed since its last drawing is not selected yet.
  canvas->RequiredState(csHandleValid | csPenValid);
  PolyPolyline(canvas->GetHandle(), points.data(), counts.data(), static_cast<DWORD>(counts.size()));
}

void DrawTreeElement(TCanvas* canvas, const TRect& r, Integer kind, bool shiftLeft, double scaleY, double scaleX,
                     bool dotParity) {
  const Integer cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  canvas->GetPen()->SetColor(clBtnShadow);
  auto vertical = [&](Integer x, Integer y0, Integer y1) { DrawDottedLine(canvas, TPoint{x, y0}, y1 - y0, dotParity, false); };
  auto horizontal = [&](Integer x0, Integer x1, Integer y) { DrawDottedLine(canvas, TPoint{x0, y}, x1 - x0, dotParity, true); };
  if (kind >= 8) {
    if (kind == 8 || kind == 11) vertical(cx, r.top, r.bottom);
    if (kind <= 10) horizontal(cx, r.right, cy);
    if (kind == 10) vertical(cx, cy, r.bottom);
    if (kind == 9) vertical(cx, r.top, cy);
    return;
  }
  const Integer dx = RoundEven(4 * scaleX), dy = RoundEven(4 * scaleY);
  TRect box{cx - dx, cy - dy, cx + dx + 1, cy + dy + 1};
  if (shiftLeft) OffsetRect(&box, -1, 0);
  canvas->GetBrush()->SetColor(clWindow);
  canvas->GetPen()->SetColor(clBtnShadow);
  canvas->Rectangle(box);
  const bool closed = kind >= 4;
  if (ThemesActive()) {
    Theme("TreeView").Draw(canvas->GetHandle(), TVP_GLYPH, closed ? GLPS_CLOSED : GLPS_OPENED, box);
  } else {
    canvas->GetPen()->SetColor(clWindowText);
    const Integer mx = RoundEven(2 * scaleX), my = RoundEven(2 * scaleY);
    canvas->MoveTo(box.left + mx, cy);
    canvas->LineTo(box.right - mx, cy);
    if (closed) {
      // Through the box's own centre, which a shifted box moves off cx: the bar crosses the
      // minus line in its middle.
      const Integer x = (box.left + box.right) / 2;
      canvas->MoveTo(x, box.top + my);
      canvas->LineTo(x, box.bottom - my);
    }
  }
  canvas->GetPen()->SetColor(clBtnShadow);
  const Integer k = kind % 4;
  if (k != 3) horizontal(box.right + RoundEven(scaleX), r.right, cy);
  if (k == 0 || k == 1) vertical(cx, r.top, box.top);
  if (k == 0 || k == 2) vertical(cx, box.bottom + RoundEven(scaleY), r.bottom);
}
