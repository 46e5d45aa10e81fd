#include "grid/grid/grid_text_eh.h"

#include "grid/editors/grid_platform.h"
#include "platform/rtl/gbk.h"
#include "platform/ui/gdi/gdi.h"

namespace {

UINT AlignmentFlags(TAlignment alignment) {
  constexpr UINT base = DT_NOPREFIX | DT_EXPANDTABS;
  switch (alignment) {
    case taRightJustify:
      return base | DT_RIGHT;
    case taCenter:
      return base | DT_CENTER;
    default:
      return base;
  }
}

void DrawWrapped(TCanvas* canvas, const TRect& rect, Integer dx, Integer dy, const AnsiString& text,
                 TAlignment alignment, TTextLayout layout, bool endEllipsis, Integer leftMargin, Integer rightMargin,
                 bool rightToLeft) {
  const UINT flags = DT_WORDBREAK | (endEllipsis ? DT_END_ELLIPSIS : 0) | AlignmentFlags(alignment) |
                     (rightToLeft ? DT_RTLREADING : 0);
  DRAWTEXTPARAMS params;
  params.iLeftMargin = leftMargin;
  params.iRightMargin = rightMargin;
  // The text goes straight to the device context, which holds the canvas's font and its
  // colour only once asked for them: after a font change it holds the stock system font.
  canvas->RequiredState(csHandleValid | csFontValid);
  RECT r{rect.left + dx, rect.top + dy, rect.right - dx, rect.bottom - dy};
  Integer h = 0;
  if (layout != tlTop) {
    RECT measure = r;
    WinDrawTextEx(canvas->GetHandle(), text, static_cast<int>(text.size()), measure, flags | DT_CALCRECT, params);
    h = measure.bottom - measure.top;
  }
  if (layout == tlCenter)
    r.top = r.top + (r.bottom - r.top) / 2 - h / 2;
  else if (layout == tlBottom)
    r.top = r.bottom - h;
  if (dx > 0) ++r.right;
  WinDrawTextEx(canvas->GetHandle(), text, static_cast<int>(text.size()), r, flags, params);
}

}  // namespace

AnsiString ShortenToWidth(const AnsiString& text, TCanvas* canvas, Integer maxWidth) {
  AnsiString result = text;
  const Integer length = static_cast<Integer>(text.size());
  for (Integer i = 1; i <= length && canvas->TextWidth(result) > maxWidth; ++i) {
    Integer keep = std::max<Integer>(0, length - i - 1);
    // Cutting after a lead byte would leave half a character before the dots.
    if (keep > 0 && ByteType(text, keep) == mbLeadByte) --keep;
    result = text.substr(0, static_cast<size_t>(keep)) + "...";
  }
  return result;
}

void DrawCellText(TCanvas* canvas, const TRect& rect, bool fillRect, Integer dx, Integer dy, const AnsiString& text,
                  TAlignment alignment, TTextLayout layout, bool multiLine, bool endEllipsis, Integer leftMargin,
                  Integer rightMargin, bool rightToLeft) {
  // Every canvas here is true colour: a brush colour is always shown exactly, so no text is
  // first composed off screen to dodge dithering, and the unit keeps no shared text bitmap
  // for grids to hold while they live.
  TBrush* brush = canvas->GetBrush();
  const TColor savedColor = brush->GetColor();
  const TBrushStyle savedStyle = brush->GetStyle();
  if (multiLine) {
    if (fillRect)
      canvas->FillRect(rect);
    else
      brush->SetStyle(bsClear);
    // The text is drawn straight on the device context, which does not follow the brush
    // style by itself: a themed or gradient background must show between the letters.
    HDC dc = canvas->GetHandle();
    const int savedMode = fillRect ? 0 : SetBkMode(dc, TRANSPARENT);
    DrawWrapped(canvas, rect, dx, dy, text, alignment, layout, endEllipsis, leftMargin, rightMargin, rightToLeft);
    if (!fillRect) SetBkMode(dc, savedMode);
  } else {
    const AnsiString shown = endEllipsis ? ShortenToWidth(text, canvas, rect.right - rect.left - dx) : text;
    // The platform's text width already takes in the overhang of bold and italic faces.
    const Integer w = canvas->TextWidth(shown);
    Integer x = rect.left + dx;
    if (alignment == taRightJustify)
      x = rect.right - w - 3;
    else if (alignment == taCenter)
      x = rect.right > rect.left ? rect.left + (rect.right - rect.left) / 2 - w / 2 : 0;
    Integer y = rect.top;
    const Integer h = canvas->TextHeight(shown);
    if (layout != tlTop && h < rect.bottom - rect.top - dy) {
      if (layout == tlCenter)
        y = (rect.bottom + rect.top - h) / 2 - dy;
      else
        y = rect.bottom - h - dy;
    }
    if (!fillRect) brush->SetStyle(bsClear);
    canvas->TextRect(rect, x, y + dy, shown);
  }
  if (!fillRect) {
    brush->SetColor(savedColor);
    brush->SetStyle(savedStyle);
  }
}
