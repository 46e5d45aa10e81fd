// Faces of edit buttons (drop-down and up-down arrows, ellipses, plus and minus signs),
// check boxes drawn in cells and controls, tree expanders with their dotted lines, and
// colour gradients: drawn themed when themes are on, classic otherwise, flat for flat
// controls. Each distinct look is drawn once into a bitmap of a process-wide cache and
// copied to the screen afterwards.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/static_controls.h"
#include "platform/ui/graphics/bitmap.h"
#include "platform/ui/graphics/graphics.h"

class TCustomImageList;

enum TButtonFaceKindEh : Byte {
  bfkDropDown, bfkEllipsis, bfkUpDown, bfkCheckBox, bfkPlus, bfkMinus, bfkAltDropDown, bfkAltUpDown
};

// The look of one face; equal keys share one cached bitmap.
struct TButtonFaceKeyEh {
  Integer Width = 0;   // negative counts as 0
  Integer Height = 0;
  TButtonFaceKindEh Kind = bfkDropDown;
  bool Flat = false;
  bool Pressed = false;
  bool Active = false;  // the hot look: mouse over or focused, as the caller decides
  bool Enabled = true;
  Byte UpDownHalf = 0;  // up-down faces: 0 top half, 1 bottom half
  TCheckBoxState CheckState = cbUnchecked;
  bool operator==(const TButtonFaceKeyEh&) const = default;
};

// The process-wide face cache; never trimmed, emptied by FlushButtonsBitmapCache.
class TButtonsBitmapCache {
 public:
  // The bitmap of key, drawn on the first request (owned by the cache).
  TBitmap* GetButtonBitmap(const TButtonFaceKeyEh& key);
  void Clear() { entries_.clear(); }
  Integer Count() const { return static_cast<Integer>(entries_.size()); }

 private:
  struct Entry {
    TButtonFaceKeyEh Key;
    std::unique_ptr<TBitmap> Bitmap;
  };
  std::vector<Entry> entries_;  // searched linearly: a program shows few distinct looks
};

TButtonsBitmapCache& ButtonsBitmapCache();
// Empties the cache; the edits and the grid call it when the system colours change.
void FlushButtonsBitmapCache();

// The size of one check-box glyph. There is no system check-box bitmap to measure here;
// the classic check box that DrawFrameControl draws is 13 x 13.
inline constexpr Integer CheckBoxGlyphWidth = 13;
inline constexpr Integer CheckBoxGlyphHeight = 13;

// The width of flat edit buttons measured at start-up (see MeasureFlatEditButtonWidth).
Integer DefaultFlatEditButtonWidth();

bool ThemesActive();
// Per channel c1 + percent x (c2 - c1) / 100, rounded half to even, clamped to 0..255;
// system colours are resolved first.
TColor MixColors(TColor color1, TColor color2, Integer percent);
// Line i of n from top to bottom: top - (top - bottom) x i / (n - 1) per channel. Draws
// nothing for a rectangle less than two pixels high.
void FillVerticalGradient(TCanvas* canvas, const TRect& r, TColor topColor, TColor bottomColor);
// Segment i of n, relative to origin, in startColor - (startColor - endColor) x i /
// max(n - 1, 1) per channel: the first in startColor, the last in endColor.
using TGradientSegment = std::pair<TPoint, TPoint>;
void DrawGradientSegments(HDC dc, TPoint origin, const std::vector<TGradientSegment>& segments, TColor endColor,
                          TColor startColor);
// Flat: width x 3 / 2 rounded half to even; otherwise the width.
Integer EditButtonHeightForWidth(Integer width, bool flat);
// Two thirds of the screen font's character height, even with themes and odd without, at
// most the width of a vertical scroll bar.
Integer MeasureFlatEditButtonWidth();
// The check box's rectangle in client by alignment and layout.
TRect PlaceCheckBoxRect(const TRect& client, TAlignment alignment, TTextLayout layout);

void DrawCheckBoxFace(HDC dc, const TRect& r, TCheckBoxState state, bool active, bool pressed, bool flat, bool enabled);
// pressedPart: 0 none, 1 the face (or the top half of an up-down face), 2 the bottom half.
void DrawEditButtonFace(TCanvas* canvas, const TRect& r, TColor background, TCheckBoxState state, bool enabled,
                        bool active, bool flat, Integer pressedPart, TButtonFaceKindEh kind);
// One face drawn directly (what the cache stores); half: 0 top, 1 bottom of up-down faces.
void DrawButtonFaceKind(HDC dc, TButtonFaceKindEh kind, const TRect& r, Byte half, bool pressed, bool active,
                        bool flat, bool enabled);
// The image centred in r, clipped to r when larger; nothing without an image list handle.
void DrawImageCentered(TCanvas* canvas, const TRect& r, TCustomImageList* images, bool selected, Integer index);
// Tree expanders (kinds 0 to 7: box with minus for 0-3, plus for 4-7) and branch lines
// (kinds 8 to 11) in r, scaled by scaleX/scaleY.
void DrawTreeElement(TCanvas* canvas, const TRect& r, Integer kind, bool shiftLeft, double scaleY, double scaleX,
                     bool dotParity);
// One-pixel dots every 2 x pen width pixels; a start point whose x + y parity differs from
// parity moves one pixel on, so dots of neighbouring lines meet on one grid.
void DrawDottedLine(TCanvas* canvas, TPoint from, Integer length, bool parity, bool horizontal);
