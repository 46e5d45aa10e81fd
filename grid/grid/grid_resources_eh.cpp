#include "grid/grid/grid_resources_eh.h"

#include <memory>

#include "grid/editors/grid_platform.h"
#include "grid/grid/grid_images_eh.h"
#include "platform/rtl/numconv.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/window/paint.h"

namespace {

// A canvas on the screen's device context, given back on every way out.
class ScreenCanvas {
 public:
  explicit ScreenCanvas(TFont* font) : dc_(GetDC(nullptr)) {
    canvas_.SetHandle(dc_);
    if (font != nullptr) canvas_.SetFont(font);
  }
  ~ScreenCanvas() {
    canvas_.SetHandle(nullptr);
    ReleaseDC(nullptr, dc_);
  }
  ScreenCanvas(const ScreenCanvas&) = delete;
  ScreenCanvas& operator=(const ScreenCanvas&) = delete;
  TCanvas& Canvas() { return canvas_; }
  // The DC with the canvas's font in it: the canvas selects its font only when it draws or
  // measures itself, and raw calls on its DC would otherwise see the DC's default font.
  HDC Dc() {
    canvas_.RequiredState(csHandleValid | csFontValid);
    return canvas_.GetHandle();
  }

 private:
  HDC dc_;
  TCanvas canvas_;
};

}  // namespace

Integer SortMarkerNumberWidth(Integer sortIndex) { return FontTextWidth(SortMarkerFont(), IntToStr(sortIndex)); }

TEXTMETRIC FontMetrics(TFont* font) {
  ScreenCanvas screen(font);
  TEXTMETRIC tm{};
  GetTextMetrics(screen.Dc(), &tm);
  return tm;
}

Integer FontTextWidth(TFont* font, const AnsiString& text) {
  ScreenCanvas screen(font);
  return screen.Canvas().TextWidth(text);
}

Integer FontTextHeight(TFont* font, const AnsiString& text) {
  ScreenCanvas screen(font);
  return screen.Canvas().TextHeight(text);
}

TSize MeasureDrawText(TFont* font, const AnsiString& text, Integer width, UINT format) {
  ScreenCanvas screen(font);
  RECT r{0, 0, std::max<Integer>(width, 1), 0};
  WinDrawText(screen.Dc(), text, static_cast<int>(text.size()), r, format | DT_CALCRECT | DT_NOPREFIX);
  return TSize{r.right - r.left, r.bottom - r.top};
}
