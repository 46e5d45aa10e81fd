// The frame routines every control of the set draws its borders with, so that a frame style
// looks the same on a panel, an edit, a button or a status pane. Each draws on a canvas
// inside a rectangle and returns the rectangle left inside what it drew (the caller paints
// into that next). Routines with a sides argument draw, and shrink, only those sides.
// Lines follow the pixel rules of the drawing layer: the end point is not painted.
#pragma once

#include "platform/ui/graphics/graphics.h"
#include "widgets/common_types.h"

namespace widgets {

// Left and top in upperLeft, right and bottom in lowerRight (drawn last, so they own the
// top-right and bottom-left corners); clNone skips those sides but they still shrink.
TRect PaintSides(TCanvas* canvas, const TRect& rect, TColor upperLeft, TColor lowerRight, TSides sides);
// width rings of PaintSides, growing inward; width 0 draws nothing.
TRect PaintBevel(TCanvas* canvas, const TRect& rect, TColor upperLeft, TColor lowerRight, TSides sides,
                 int width);
TRect Paint3DFrame(TCanvas* canvas, const TRect& rect, bool lowered, TSides sides = sdAllSides);
TRect PaintButtonFrame(TCanvas* canvas, const TRect& rect, bool down, TSides sides = sdAllSides);
TRect PaintColorButtonFrame(TCanvas* canvas, const TRect& rect, TColor faceColor, bool down,
                            TSides sides = sdAllSides);
// A frame style in system colours.
TRect PaintFrameStyle(TCanvas* canvas, const TRect& rect, TFrameStyleEx style, TSides sides = sdAllSides);
// A frame style in colours shaded from faceColor.
TRect PaintColorFrameStyle(TCanvas* canvas, const TRect& rect, TColor faceColor, TFrameStyleEx style,
                           TSides sides = sdAllSides);
// The same routines under their sides names, for callers that always pass the sides.
inline TRect Paint3DFrameSides(TCanvas* canvas, const TRect& rect, bool lowered, TSides sides) {
  return Paint3DFrame(canvas, rect, lowered, sides);
}
inline TRect PaintButtonFrameSides(TCanvas* canvas, const TRect& rect, bool down, TSides sides) {
  return PaintButtonFrame(canvas, rect, down, sides);
}
inline TRect PaintColorButtonFrameSides(TCanvas* canvas, const TRect& rect, TColor faceColor, bool down,
                                        TSides sides) {
  return PaintColorButtonFrame(canvas, rect, faceColor, down, sides);
}
inline TRect PaintFrameStyleSides(TCanvas* canvas, const TRect& rect, TFrameStyleEx style, TSides sides) {
  return PaintFrameStyle(canvas, rect, style, sides);
}
inline TRect PaintColorFrameStyleSides(TCanvas* canvas, const TRect& rect, TColor faceColor, TFrameStyleEx style,
                                       TSides sides) {
  return PaintColorFrameStyle(canvas, rect, faceColor, style, sides);
}
TRect PaintBoxOutline(TCanvas* canvas, const TRect& rect, TColor lineColor);
// Every other pixel in black along the edges.
TRect PaintDottedFocusFrame(TCanvas* canvas, const TRect& rect);
// A one-pixel frame with cut corners; two pixels in on each chosen side.
TRect PaintRoundedLineFrame(TCanvas* canvas, const TRect& rect, TColor lineColor, TSides sides);

// The composite border of panel-like controls, from the outside in: outer style, a ring of
// borderWidth in borderColor, inner style.
struct TPanelBorder {
  TFrameStyleEx outer = fsRaised;
  TFrameStyleEx inner = fsNone;
  TSides sides = sdAllSides;
  bool openInnerCorners = false;
  bool transparent = false;
  TColor parentColor = clBtnFace;
  TColor color = clBtnFace;
  int flatColorAdjustment = 30;
  TColor flatColor = clBtnShadow;
  TColor borderShadow = clBtnShadow;
  TColor borderHighlight = clBtnHighlight;
  TColor borderColor = clBtnFace;
  int bevelWidth = 1;
  int borderWidth = 0;
};
TRect PaintPanelBorders(TCanvas* canvas, const TRect& rect, const TPanelBorder& border);

// The frame of an edit-like control over (0, 0, width, height) of its window canvas: a ring
// in color erases the last frame unless keepOldFrame, then the style, shaded from color
// when color is not clWindow.
void PaintControlFrame(TCanvas* canvas, int width, int height, bool keepOldFrame, TSides sides,
                       TColor frameColor, TColor color, TFrameStyle style);

// A vertical gradient behind a group bar (themed in vsWinXP; nothing in vsClassic).
void PaintGroupBarBackground(TCanvas* canvas, const TRect& rect, TRzVisualStyle visualStyle, TColor stopColor,
                             TColor startColor, bool reversed, TRzGradientColorStyle colorStyle);
// A two-pixel gradient ring just inside rect.
void PaintHighlightRing(TCanvas* canvas, const TRect& rect, TGradientDirection direction, TColor stopColor,
                        TColor startColor);

}  // namespace widgets
