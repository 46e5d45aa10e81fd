// Rotated title text, images clipped to their cell, and the bitmap edit buttons are composed on.
#include "grid/grid/grid_text_eh.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "grid/editors/grid_platform.h"
#include "platform/ui/graphics/bitmap.h"
#include "platform/ui/graphics/imagelist.h"

HFONT CreateRotatedTitleFont(TFont* font) {
  LOGFONTA lf{};
  lf.lfEscapement = 900;
  lf.lfOrientation = 900;
  lf.lfHeight = font->GetHeight();
  lf.lfWidth = 0;
  const TFontStyles style = font->GetStyle();
  lf.lfWeight = (style & fsBold) ? 700 : 400;
  lf.lfItalic = (style & fsItalic) ? 1 : 0;
  lf.lfUnderline = (style & fsUnderline) ? 1 : 0;
  lf.lfStrikeOut = (style & fsStrikeOut) ? 1 : 0;
  lf.lfCharSet = static_cast<BYTE>(font->GetCharset());
  const AnsiString name = font->GetName() == "Default" ? AnsiString("MS Sans Serif") : font->GetName();
  std::strncpy(lf.lfFaceName, name.c_str(), sizeof(lf.lfFaceName) - 1);
  lf.lfQuality = 0;
  lf.lfOutPrecision = 7;  // a TrueType face
  lf.lfClipPrecision = 0;
  switch (font->GetPitch()) {
    case fpVariable: lf.lfPitchAndFamily = 2; break;
    case fpFixed: lf.lfPitchAndFamily = 1; break;
    default: lf.lfPitchAndFamily = 0; break;
  }
  return CreateFontIndirect(&lf);
}

Integer DrawCellTextVertical(TCanvas* canvas, const TRect& rect, bool fillRect, Integer dx, Integer dy,
                             const AnsiString& text, TAlignment alignment, TTextLayout layout, bool,
                             bool calcTextExtent) {
  HDC dc = canvas->GetHandle();
  // Measured with the upright font: the rotated run is as long as the upright one.
  const Integer textWidth = canvas->TextWidth(text);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  Integer overhang = tm.tmOverhang;
  if ((tm.tmPitchAndFamily & TMPF_TRUETYPE) && (canvas->GetFont()->GetStyle() & fsItalic)) {
    OUTLINETEXTMETRIC otm{};
    if (GetOutlineTextMetrics(dc, 212, &otm) != 0 && otm.otmsCharSlopeRise != 0)
      overhang = (tm.tmHeight - tm.tmInternalLeading) * otm.otmsCharSlopeRun / otm.otmsCharSlopeRise;
  }
  const Integer extent = overhang + textWidth;
  if (calcTextExtent) return extent;
  const Integer textHeight = tm.tmHeight;
  Integer x = rect.left + dx;
  if (alignment == taRightJustify)
    x = rect.right - textHeight;
  else if (alignment == taCenter)
    x = rect.left + (rect.right - rect.left) / 2 - (textHeight + overhang) / 2;
  Integer y = rect.bottom - dy;
  if (layout == tlTop)
    y = rect.top + extent;
  else if (layout == tlCenter)
    y = rect.bottom - (rect.bottom - rect.top) / 2 + extent / 2;
  // Drawn straight on the cell's canvas also under a filled brush: every canvas shows the
  // brush colour exactly, so there is no dithered background to compose off screen.
  HFONT rotated = CreateRotatedTitleFont(canvas->GetFont());
  canvas->RequiredState(csFontValid | csBrushValid);  // what the restore below must bring back
  const int saved = SaveDC(dc);
  // The cell is filled with the brush as the caller left it (a clear brush fills nothing), and
  // the brush's style is the caller's again afterwards.
  if (fillRect) canvas->FillRect(rect);
  IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
  SelectObject(dc, rotated);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(canvas->GetFont()->GetColor()));
  TextOut(dc, x, y, text.c_str(), static_cast<int>(text.size()));
  RestoreDC(dc, saved);
  DeleteObject(rotated);
  return extent;
}

void DrawImageClipped(TCustomImageList* images, TBitmap* bitmap, TCanvas* canvas, const TRect& rect, Integer index,
                      Integer dx, TAlignment alignment) {
  if (images == nullptr && bitmap == nullptr) return;
  const Integer w = images != nullptr ? images->GetWidth() : bitmap->GetWidth();
  const Integer h = images != nullptr ? images->GetHeight() : bitmap->GetHeight();
  Integer x = dx + rect.left;
  if (alignment == taRightJustify)
    x = dx + rect.right - w;
  else if (alignment == taCenter)
    x = dx + (rect.right + rect.left - w) / 2;
  const Integer y = (rect.bottom + rect.top - h) / 2;
  auto draw = [&] {
    if (images != nullptr)
      images->Draw(canvas, x, y, index, true);
    else
      canvas->Draw(x, y, bitmap);
  };
  if (x >= rect.left && y >= rect.top && x + w <= rect.right && y + h <= rect.bottom) {
    draw();
    return;
  }
  HDC dc = canvas->GetHandle();
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
  draw();
  RestoreDC(dc, saved);
}

TBitmap* GetButtonBitmap(Integer width, Integer height) {
  static const std::unique_ptr<TBitmap> bitmap = std::make_unique<TBitmap>();
  if (bitmap->GetWidth() < width || bitmap->GetHeight() < height)
    bitmap->SetSize(std::max(bitmap->GetWidth(), width), std::max(bitmap->GetHeight(), height));
  return bitmap.get();
}
