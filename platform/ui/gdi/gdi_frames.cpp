// The classic 3D look: DrawEdge and DrawFrameControl.
//
// Edge colours (top-left / bottom-right): raised outer 3DLIGHT / 3DDKSHADOW, raised inner
// BTNHIGHLIGHT / BTNSHADOW, sunken outer BTNSHADOW / BTNHIGHLIGHT, sunken inner
// 3DDKSHADOW / 3DLIGHT. A top-left colour draws the top line without its rightmost pixel
// and the left line without its bottom pixel; the bottom-right colour owns the two corners
// it shares with them.
#include <algorithm>

#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi_internal.h"

using namespace gdi;

namespace {

void Fill(DeviceContext& dc, const RECT& r, COLORREF c) {
  Brush b;
  b.Color = c;
  FillDeviceRect(dc, r, &b, R2_COPYPEN);
}

void Plot(DeviceContext& dc, int x, int y, COLORREF c) { PlotDevice(dc, x, y, PixelFor(dc, c), R2_COPYPEN); }

// One ring of edges around r (device coordinates); returns r shrunk by the sides drawn.
RECT Ring(DeviceContext& dc, RECT r, COLORREF tl, COLORREF br, UINT flags) {
  if (r.right <= r.left || r.bottom <= r.top) return r;
  // Bottom-right first, each line full length; the top-left lines stop one short.
  if (flags & BF_BOTTOM) Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
  if (flags & BF_RIGHT) Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, br);
  int rightStop = (flags & BF_RIGHT) ? r.right - 1 : r.right;
  int bottomStop = (flags & BF_BOTTOM) ? r.bottom - 1 : r.bottom;
  if (flags & BF_TOP) Fill(dc, RECT{r.left, r.top, rightStop, r.top + 1}, tl);
  if (flags & BF_LEFT) Fill(dc, RECT{r.left, r.top, r.left + 1, bottomStop}, tl);
  if (flags & BF_LEFT) ++r.left;
  if (flags & BF_TOP) ++r.top;
  if (flags & BF_RIGHT) --r.right;
  if (flags & BF_BOTTOM) --r.bottom;
  return r;
}

RECT EdgeDevice(DeviceContext& dc, RECT r, UINT edge, UINT flags) {
  COLORREF light = GetSysColor(COLOR_3DLIGHT), dark = GetSysColor(COLOR_3DDKSHADOW);
  COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
  COLORREF oTL = 0, oBR = 0, iTL = 0, iBR = 0;
  if (flags & BF_MONO) {
    oTL = oBR = GetSysColor(COLOR_WINDOWFRAME);
    iTL = iBR = GetSysColor(COLOR_WINDOW);
  } else if (flags & BF_FLAT) {
    oTL = oBR = shadow;
    iTL = iBR = face;
  } else {
    bool soft = flags & BF_SOFT;
    if (outer & BDR_RAISEDOUTER) {
      oTL = soft ? hi : light;
      oBR = dark;
    } else if (outer & BDR_SUNKENOUTER) {
      oTL = soft ? dark : shadow;
      oBR = hi;
    }
    if (inner & BDR_RAISEDINNER) {
      iTL = soft ? light : hi;
      iBR = shadow;
    } else if (inner & BDR_SUNKENINNER) {
      iTL = soft ? shadow : dark;
      iBR = light;
    }
  }
  UINT sides = flags & BF_RECT;
  if (outer) r = Ring(dc, r, oTL, oBR, sides);
  if (inner) r = Ring(dc, r, iTL, iBR, sides);
  if ((flags & BF_MIDDLE) && r.right > r.left && r.bottom > r.top)
    Fill(dc, r, (flags & BF_MONO) ? GetSysColor(COLOR_WINDOW) : face);
  return r;
}

RECT Square(RECT r) {
  int s = std::min(r.right - r.left, r.bottom - r.top);
  int x = r.left + (r.right - r.left - s) / 2, y = r.top + (r.bottom - r.top - s) / 2;
  return RECT{x, y, x + s, y + s};
}

// The classic check mark: seven columns three pixels tall, for a 13-pixel box, scaled by
// position for other sizes.
void CheckMark(DeviceContext& dc, const RECT& box, COLORREF c) {
  static const int kTop[7] = {5, 6, 7, 6, 5, 4, 3};
  int size = box.right - box.left;
  int ox = box.left + (size - 13) / 2, oy = box.top + (size - 13) / 2;
  for (int i = 0; i < 7; ++i)
    for (int k = 0; k < 3; ++k) Plot(dc, ox + 3 + i, oy + kTop[i] + k, c);
}

void CheckBox(DeviceContext& dc, RECT r, UINT state) {
  RECT box = Square(r);
  COLORREF inside = (state & (DFCS_PUSHED | DFCS_INACTIVE)) ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW);
  RECT in;
  if (state & (DFCS_FLAT | DFCS_MONO)) {
    COLORREF frame = (state & DFCS_MONO) ? GetSysColor(COLOR_WINDOWFRAME) : GetSysColor(COLOR_BTNSHADOW);
    in = Ring(dc, box, frame, frame, BF_RECT);
  } else {
    in = EdgeDevice(dc, box, EDGE_SUNKEN, BF_RECT);
  }
  if ((state & DFCS_BUTTON3STATE) && (state & DFCS_CHECKED)) {
    // A grayed box: a checkerboard of face and highlight behind a gray mark.
    for (int y = in.top; y < in.bottom; ++y)
      for (int x = in.left; x < in.right; ++x)
        Plot(dc, x, y, ((x + y) & 1) ? GetSysColor(COLOR_BTNHIGHLIGHT) : GetSysColor(COLOR_BTNFACE));
    CheckMark(dc, box, GetSysColor(COLOR_BTNSHADOW));
    return;
  }
  Fill(dc, in, inside);
  if (state & DFCS_CHECKED)
    CheckMark(dc, box, (state & DFCS_INACTIVE) ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_WINDOWTEXT));
}

void RadioButton(DeviceContext& dc, RECT r, UINT state) {
  RECT box = Square(r);
  int s = box.right - box.left;
  if (s < 4) return;
  Region outer = Region::FromEllipse(box);
  Region mid = Region::FromEllipse(RECT{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1});
  Region core = Region::FromEllipse(RECT{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2});
  // Ring pixels above the anti-diagonal take the top-left colour.
  auto ring = [&](Region a, const Region& b, COLORREF tl, COLORREF br) {
    a.Subtract(b);
    for (const RECT& q : a.Rects())
      for (int y = q.top; y < q.bottom; ++y)
        for (int x = q.left; x < q.right; ++x)
          Plot(dc, x, y, (x - box.left) + (y - box.top) < s - 1 ? tl : br);
  };
  if (state & (DFCS_FLAT | DFCS_MONO)) {
    COLORREF frame = (state & DFCS_MONO) ? GetSysColor(COLOR_WINDOWFRAME) : GetSysColor(COLOR_BTNSHADOW);
    ring(outer, mid, frame, frame);
    ring(mid, core, GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOW));
  } else {
    ring(outer, mid, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    ring(mid, core, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
  }
  COLORREF inside = (state & (DFCS_PUSHED | DFCS_INACTIVE)) ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW);
  for (const RECT& q : core.Rects()) Fill(dc, q, inside);
  if (state & DFCS_CHECKED) {
    int d = std::max(2, s / 3);
    int x = box.left + (s - d) / 2, y = box.top + (s - d) / 2;
    Region dot = Region::FromEllipse(RECT{x, y, x + d, y + d});
    COLORREF c = (state & DFCS_INACTIVE) ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_WINDOWTEXT);
    for (const RECT& q : dot.Rects()) Fill(dc, q, c);
  }
}

// A button face: raised, or sunken/flat when pushed; returns the area inside the frame.
RECT ButtonFace(DeviceContext& dc, RECT r, UINT state) {
  if (state & DFCS_MONO) return EdgeDevice(dc, r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_MONO);
  if (state & DFCS_FLAT) return EdgeDevice(dc, r, (state & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_FLAT);
  if (state & (DFCS_PUSHED | DFCS_CHECKED)) {
    RECT in = Ring(dc, r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW), BF_RECT);
    Fill(dc, in, GetSysColor(COLOR_BTNFACE));
    return in;
  }
  return EdgeDevice(dc, r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

// A filled triangle pointing in direction (0 up, 1 down, 2 left, 3 right) centred in r.
// size is the triangle's height; its base is 2 * size - 1.
void Arrow(DeviceContext& dc, const RECT& r, int direction, COLORREF c, int shift, int size) {
  int w = r.right - r.left, h = r.bottom - r.top;
  int cx = r.left + (w - 1) / 2 + shift, cy = r.top + (h - 1) / 2 + shift;
  for (int i = 0; i < size; ++i) {
    int half = (direction == 0 || direction == 2) ? i : size - 1 - i;
    for (int k = -half; k <= half; ++k) {
      int along = i - size / 2;
      if (direction <= 1) Plot(dc, cx + k, cy + along, c);
      else Plot(dc, cx + along, cy + k, c);
    }
  }
}

void DrawScrollPart(DeviceContext& dc, RECT r, UINT state) {
  UINT kind = state & 0xFF;
  if (kind == DFCS_SCROLLSIZEGRIP) {
    Fill(dc, r, GetSysColor(COLOR_BTNFACE));
    int s = std::min(r.right - r.left, r.bottom - r.top);
    for (int d = 0; d < s - 1; d += 4) {
      for (int k = 0; k <= d + 1 && k < s; ++k) {
        int x = r.right - 1 - (d + 1) + k, y = r.bottom - 1 - k;
        Plot(dc, x, y, GetSysColor(COLOR_BTNHIGHLIGHT));
        Plot(dc, x + 1, y, GetSysColor(COLOR_BTNSHADOW));
        Plot(dc, x + 2, y, GetSysColor(COLOR_BTNSHADOW));
      }
    }
    return;
  }
  int direction = kind == DFCS_SCROLLUP ? 0 : kind == DFCS_SCROLLLEFT ? 2 : kind == DFCS_SCROLLRIGHT ? 3 : 1;
  RECT in = ButtonFace(dc, r, state & ~DFCS_CHECKED);
  int shift = (state & DFCS_PUSHED) ? 1 : 0;
  // A 16-pixel button carries an arrow 7 pixels wide and 4 high.
  int size = std::max(1, (std::min(r.right - r.left, r.bottom - r.top) + 1) / 4);
  if (state & DFCS_INACTIVE) {
    Arrow(dc, in, direction, GetSysColor(COLOR_BTNHIGHLIGHT), shift + 1, size);
    Arrow(dc, in, direction, GetSysColor(COLOR_BTNSHADOW), shift, size);
  } else {
    Arrow(dc, in, direction, GetSysColor(COLOR_BTNTEXT), shift, size);
  }
}

void CaptionPart(DeviceContext& dc, RECT r, UINT state) {
  RECT in = ButtonFace(dc, r, state);
  int shift = (state & DFCS_PUSHED) ? 1 : 0;
  COLORREF c = (state & DFCS_INACTIVE) ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_BTNTEXT);
  int w = in.right - in.left, h = in.bottom - in.top;
  int s = std::max(2, std::min(w, h) - 3);  // a glyph of the classic size in a caption button
  int x = in.left + (w - s) / 2 + shift, y = in.top + (h - s) / 2 + shift;
  switch (state & 0xFF) {
    case DFCS_CAPTIONCLOSE:
      for (int i = 0; i < s; ++i) {
        Plot(dc, x + i, y + i, c);
        Plot(dc, x + i + 1, y + i, c);
        Plot(dc, x + s - 1 - i, y + i, c);
        Plot(dc, x + s - i, y + i, c);
      }
      break;
    case DFCS_CAPTIONMIN: Fill(dc, RECT{x, y + s - 2, x + s - 2, y + s}, c); break;
    case DFCS_CAPTIONMAX:
      Fill(dc, RECT{x, y, x + s, y + 2}, c);
      Fill(dc, RECT{x, y + s - 1, x + s, y + s}, c);
      Fill(dc, RECT{x, y, x + 1, y + s}, c);
      Fill(dc, RECT{x + s - 1, y, x + s, y + s}, c);
      break;
    case DFCS_CAPTIONRESTORE: {
      int b = s * 2 / 3;
      for (int k = 0; k < 2; ++k) {
        int bx = k ? x : x + s - b, by = k ? y + s - b : y;
        Fill(dc, RECT{bx, by, bx + b, by + 2}, c);
        Fill(dc, RECT{bx, by + b - 1, bx + b, by + b}, c);
        Fill(dc, RECT{bx, by, bx + 1, by + b}, c);
        Fill(dc, RECT{bx + b - 1, by, bx + b, by + b}, c);
      }
      break;
    }
    case DFCS_CAPTIONHELP:
      Fill(dc, RECT{x + s / 3, y, x + s * 2 / 3 + 1, y + 2}, c);
      Fill(dc, RECT{x + s * 2 / 3, y + 1, x + s * 2 / 3 + 2, y + s / 2}, c);
      Fill(dc, RECT{x + s / 2 - 1, y + s / 2, x + s / 2 + 1, y + s * 3 / 4}, c);
      Fill(dc, RECT{x + s / 2 - 1, y + s - 2, x + s / 2 + 1, y + s}, c);
      break;
    default: break;
  }
}

void MenuPart(DeviceContext& dc, RECT r, UINT state) {
  COLORREF c = GetSysColor(COLOR_MENUTEXT);
  switch (state & 0xFF) {
    case DFCS_MENUARROW: Arrow(dc, r, 3, c, 0, std::max(1, (std::min(r.right - r.left, r.bottom - r.top) + 1) / 4)); break;
    case DFCS_MENUCHECK: CheckMark(dc, Square(r), c); break;
    case DFCS_MENUBULLET: {
      RECT b = Square(r);
      int s = b.right - b.left, d = std::max(2, s / 3);
      Region dot = Region::FromEllipse(RECT{b.left + (s - d) / 2, b.top + (s - d) / 2, b.left + (s + d) / 2, b.top + (s + d) / 2});
      for (const RECT& q : dot.Rects()) Fill(dc, q, c);
      break;
    }
    default: break;
  }
}

RECT ToLogicalRect(const DeviceContext& dc, const RECT& d) {
  POINT a = dc.ToLogical(d.left, d.top), b = dc.ToLogical(d.right, d.bottom);
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace

BOOL DrawEdge(HDC hdc, RECT* r, UINT edge, UINT flags) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || !r) return 0;
  RECT inside = EdgeDevice(*dc, dc->ToDeviceRect(*r), edge, flags);
  if (flags & BF_ADJUST) *r = ToLogicalRect(*dc, inside);
  return 1;
}

BOOL DrawFrameControl(HDC hdc, RECT* r, UINT kind, UINT state) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || !r) return 0;
  RECT d = dc->ToDeviceRect(*r);
  switch (kind) {
    case DFC_BUTTON:
      if (state & DFCS_BUTTONPUSH) {
        RECT in = ButtonFace(*dc, d, state);
        if (state & DFCS_ADJUSTRECT) *r = ToLogicalRect(*dc, in);
      } else if (state & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
        RadioButton(*dc, d, state);
      } else {
        CheckBox(*dc, d, state);
      }
      return 1;
    case DFC_SCROLL: DrawScrollPart(*dc, d, state); return 1;
    case DFC_CAPTION: CaptionPart(*dc, d, state); return 1;
    case DFC_MENU: MenuPart(*dc, d, state); return 1;
    default: return 0;
  }
}
