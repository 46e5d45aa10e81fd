#include "widgets/glyph_routines.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/classes/class_registry.h"
#include "platform/rtl/gbk.h"
#include "platform/ui/graphics/bitmap.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/themes.h"
#include "platform/ui/window/window.h"
#include "widgets/color_routines.h"
#include "widgets/frame_routines.h"

namespace widgets {

namespace {

TWindowsVersion& Version() {
  static TWindowsVersion version;
  return version;
}

// The centre of rect, one row up when the height is even.
POINT ArrowCentre(const TRect& r) {
  const int h = r.bottom - r.top;
  return POINT{r.left + (r.right - r.left) / 2, r.top + h / 2 - (h % 2 == 0 ? 1 : 0)};
}

// The colour of a theme element's pixel (drawn into a small bitmap), or cl3DDkShadow when
// that pixel is nearly the window colour.
TColor ThemedArrowColor(const TThemedElementDetails& details, int w, int h, int px, int py) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetSize(w + 1, h + 1);
  ThemeServices()->DrawElement(bitmap->GetCanvas()->GetHandle(), details, RECT{0, 0, w, h});
  const TColor c = bitmap->GetCanvas()->GetPixel(px, py);
  return ColorsNearlyEqual(c, clWindow) ? cl3DDkShadow : c;
}

TColor ArrowColor(TCanvas* canvas, TArrowLook look, bool enabled, bool dropDown) {
  if (!enabled) return clBtnShadow;
  // The XP look (of both arrows) takes the themed drop-down button's glyph colour. With
  // themes off the element draws nothing, the pixel read is the blank bitmap's window
  // colour, and the arrow takes cl3DDkShadow.
  if (look == arWinXP)
    return ThemedArrowColor(ThemeServices()->GetElementDetails(tcDropDownButtonNormal), 16, 20, 8, 10);
  if (!dropDown && look == arVista)
    return ThemedArrowColor(ThemeServices()->GetElementDetails(tsDownNormal), 12, 9, 6, 4);
  return ColorsNearlyEqual(canvas->GetBrush()->GetColor(), clBlack) ? cl3DDkShadow : clBlack;
}

void FillPolygon(TCanvas* canvas, TColor color, const std::vector<TPoint>& points) {
  const TColor oldBrush = canvas->GetBrush()->GetColor();
  canvas->GetPen()->SetStyle(psClear);
  canvas->GetBrush()->SetColor(color);
  canvas->Polygon(points);
  canvas->GetPen()->SetStyle(psSolid);
  canvas->GetBrush()->SetColor(oldBrush);
}

}  // namespace

void PaintCloseGlyph(TCanvas* canvas, const TRect& rect, TColor color) {
  // The cross the caption glyph font draws at 8 points: 7 pixels square, strokes two wide.
  const int s = std::max(3, std::min<int>(7, std::min(rect.right - rect.left, rect.bottom - rect.top) - 4));
  const TRect box = CenteredRect(rect, s + 1, s);
  for (int i = 0; i < s; ++i) {
    canvas->SetPixel(box.left + i, box.top + i, color);
    canvas->SetPixel(box.left + i + 1, box.top + i, color);
    canvas->SetPixel(box.left + s - 1 - i, box.top + i, color);
    canvas->SetPixel(box.left + s - i, box.top + i, color);
  }
}

void PaintDropDownArrow(TCanvas* canvas, const TRect& rect, TArrowLook look, bool enabled) {
  if (IsWindowsVersionOrLater(wvWinVista)) look = arVista;
  const TColor color = ArrowColor(canvas, look, enabled, true);
  const POINT c = ArrowCentre(rect);
  const int x = c.x, y = c.y;
  if (look == arWinXP)
    FillPolygon(canvas, color, {{x, y + 4}, {x - 4, y - 1}, {x - 3, y - 3}, {x, y + 1}, {x + 3, y - 3}, {x + 5, y - 1}});
  else
    FillPolygon(canvas, color, {{x, y + 2}, {x - 3, y - 2}, {x + 4, y - 2}});
}

void PaintDirectionArrow(TCanvas* canvas, const TRect& rect, TArrowLook look, bool enabled,
                         TArrowDirection direction) {
  const TColor color = ArrowColor(canvas, look, enabled, false);
  const POINT c = ArrowCentre(rect);
  const int x = c.x, y = c.y;
  static const int classic[4][3][2] = {{{0, -4}, {4, 1}, {-4, 1}},
                                       {{0, 2}, {-3, -2}, {4, -2}},
                                       {{-2, 0}, {2, -4}, {2, 4}},
                                       {{2, 0}, {-2, 4}, {-2, -4}}};
  static const int xp[4][6][2] = {{{0, -1}, {4, 4}, {1, 4}, {0, 2}, {-1, 4}, {-4, 4}},
                                  {{0, 2}, {-3, -2}, {0, -2}, {0, -1}, {1, -2}, {4, -2}},
                                  {{-1, 0}, {3, -4}, {3, -1}, {2, 0}, {3, 1}, {3, 4}},
                                  {{1, 0}, {-3, 4}, {-3, 1}, {-2, 0}, {-3, -1}, {-3, -4}}};
  static const int vista[4][3][2] = {{{0, -2}, {3, 2}, {-3, 2}},
                                     {{0, 1}, {-2, -2}, {3, -2}},
                                     {{-1, 0}, {2, -3}, {2, 3}},
                                     {{1, 0}, {-2, 3}, {-2, -3}}};
  std::vector<TPoint> points;
  auto add = [&](const int (*offsets)[2], int n) {
    for (int i = 0; i < n; ++i) points.push_back({x + offsets[i][0], y + offsets[i][1]});
  };
  if (look == arWinXP)
    add(xp[direction], 6);
  else if (look == arVista)
    add(vista[direction], 3);
  else
    add(classic[direction], 3);
  FillPolygon(canvas, color, points);
}

void PaintCheckGlyph(TCanvas* canvas, const TRect& rect, TCheckBoxState state, const TCheckGlyphStyle& s,
                     TCheckDrawState drawState) {
  const bool hot = drawState == cdsHot;
  const TRect r = PaintBoxOutline(canvas, rect, hot && s.hotTrackStyle == htsFrame ? s.hotColor : s.frameColor);
  TColor fill;
  TColor mark = s.markColor;
  switch (drawState) {
    case cdsDown: fill = DarkenColor(s.focusColor, 20); break;
    case cdsDisabled:
      fill = s.disabledColor;
      mark = clBtnShadow;
      break;
    default:
      if (!s.focused)
        fill = s.readOnly ? s.readOnlyColor : s.fillColor;
      else
        fill = s.readOnly && s.readOnlyColorOnFocus ? s.readOnlyColor : s.focusColor;
      break;
  }
  canvas->GetBrush()->SetStyle(bsSolid);
  canvas->GetBrush()->SetColor(fill);
  canvas->FillRect(r);
  if (state == cbChecked) {
    static const int firstRow[7] = {5, 6, 7, 6, 5, 4, 3};  // t + this, three pixels per column
    const int t = r.top - 1;
    for (int i = 0; i < 7; ++i)
      for (int dy = 0; dy < 3; ++dy) canvas->SetPixel(r.left + 2 + i, t + firstRow[i] + dy, mark);
  } else if (state == cbGrayed) {
    canvas->GetBrush()->SetColor(mark);
    canvas->FillRect(TRect{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2});
  }
  if (hot) {
    if (s.hotTrackStyle == htsInterior)
      PaintHighlightRing(canvas, r, gdDiagonalDown, s.hotColor, s.hotStartColor);
    else
      PaintBoxOutline(canvas, r, s.hotColor);
  }
}

HFONT CreateRotatedFont(TFont* font, int angleDegrees) {
  LOGFONT lf{};
  lf.lfHeight = font->GetHeight();
  lf.lfEscapement = angleDegrees * 10;
  lf.lfWeight = (font->GetStyle() & fsBold) ? 700 : 400;
  lf.lfItalic = (font->GetStyle() & fsItalic) ? 1 : 0;
  lf.lfUnderline = (font->GetStyle() & fsUnderline) ? 1 : 0;
  lf.lfStrikeOut = (font->GetStyle() & fsStrikeOut) ? 1 : 0;
  lf.lfCharSet = font->GetCharset();
  lf.lfPitchAndFamily = font->GetPitch() == fpVariable ? 2 : font->GetPitch() == fpFixed ? 1 : 0;
  const AnsiString name = font->GetName();
  std::strncpy(lf.lfFaceName, name.c_str(), sizeof lf.lfFaceName - 1);
  return CreateFontIndirect(&lf);
}

namespace {
TEXTMETRIC MetricsOf(TFont* font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font->GetHandle());
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return tm;
}
}  // namespace

bool FontIsTrueType(TFont* font) { return (MetricsOf(font).tmPitchAndFamily & 4) != 0; }
int MinimumFontHeight(TFont* font) { return MetricsOf(font).tmHeight + 2; }

AnsiString StripAccelerators(const AnsiString& text) {
  AnsiString result;
  if (text.empty()) return result;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&' || text[i + 1] == '&') result += text[i];
  }
  result += text.back();
  return result;
}

bool IsLeadByteChar(char ch) { return IsLeadByte(ch); }

bool CharInCharSet(char ch, std::string_view charSet) { return charSet.find(ch) != std::string_view::npos; }

char FirstNonBlankChar(const AnsiString& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) > ' ') return c;
  }
  return '\0';
}

int PaintTextFormatted(TCanvas* canvas, const AnsiString& text, const TRect& rect, UINT format) {
  TRect r = rect;
  canvas->RequiredState(csHandleValid | csFontValid | csBrushValid);
  return DrawText(canvas->GetHandle(), text.c_str(), -1, &r, format);
}

int PaintTextCentered(TCanvas* canvas, const AnsiString& text, const TRect& rect) {
  return PaintTextFormatted(canvas, text, rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

LRESULT SendTextMessage(HWND window, UINT msg, WPARAM wParam, const AnsiString& text) {
  return SendMessage(window, msg, wParam, reinterpret_cast<LPARAM>(text.c_str()));
}

TRect CenteredRect(const TRect& rect, int width, int height) {
  const int left = (rect.left + rect.right - width) / 2, top = (rect.top + rect.bottom - height) / 2;
  return TRect{left, top, left + width, top + height};
}

void InvalidateFrameArea(HWND window, const TRect& rect) {
  HDC dc = GetDC(window);
  RECT clip;
  const int kind = GetClipBox(dc, &clip);
  ReleaseDC(window, dc);
  if (kind != ERROR_REGION && kind != NULLREGION) RedrawWindow(window, &rect, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void InvalidateTransparentChildren(TWinControl* container) {
  for (Integer i = 0; i < container->ControlCount(); ++i) {
    TControl* child = container->Controls(i);
    const TClassInfo* info = ClassInfoOf(child);
    const TPropInfo* prop = info != nullptr ? info->FindProperty("Transparent") : nullptr;
    if (prop != nullptr && prop->GetOrd && prop->GetOrd(child) != 0) child->Invalidate();
  }
}

void SetWindowsVersion(const TWindowsVersion& version) { Version() = version; }

bool IsWindowsVersion(TWindowsVersionId v) {
  const auto& [id, major, minor] = Version();
  const bool nine = id == 1, nt = id == 2;
  switch (v) {
    case wvWin95: return nine && major <= 4 && minor == 0;
    case wvWinNT: return nt && major <= 4;
    case wvWin98: return nine && major <= 4 && minor == 10;
    case wvWinME: return nine && major <= 4 && minor == 90;
    case wvWin2000: return nt && major == 5 && minor == 0;
    case wvWinXP: return nt && major == 5 && minor == 1;
    case wvWin2003: return nt && major == 5 && minor == 2;
    case wvWinVista: return nt && major == 6 && minor == 0;
    case wvWin7: return nt && major == 6 && minor == 1;
  }
  return false;
}

bool IsWindowsVersionOrLater(TWindowsVersionId v) {
  const auto& [id, major, minor] = Version();
  const bool nt = id == 2, any = id == 1 || id == 2;
  switch (v) {
    case wvWin95: return any && major > 3;
    case wvWinNT: return nt && major > 3;
    // A later major version counts whatever its minor number: a test of the minor alone
    // would call 5.1 older than 4.10 and 10.0 older than 6.1.
    case wvWin98: return any && ((major == 4 && minor > 9) || major > 4);
    case wvWinME: return any && ((major >= 4 && minor >= 90) || major > 4);
    case wvWin2000: return nt && major > 4;
    case wvWinXP: return nt && ((major == 5 && minor > 0) || major > 5);
    case wvWin2003: return nt && ((major > 4 && minor > 1) || major > 5);
    case wvWinVista: return nt && major > 5;
    case wvWin7: return nt && ((major == 6 && minor > 0) || major > 6);
  }
  return false;
}

}  // namespace widgets
