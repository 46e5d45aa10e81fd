// Small helpers the data grid, its cell editor and its painting share: colour arithmetic for
// selections, integer choices, the nesting wait cursor and text measuring.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/graphics/bitmap.h"
#include "platform/ui/graphics/graphics.h"

// Per channel m = c + (g - c) / 2, then d = m + (225 - m) * 0.6, and with ungray
// d - (122 - d) / 4; rounded half to even and clamped to 0..255.
TColor MixAndBrighten(TColor color, TColor glass, bool ungray);
// Per channel c1 + trunc((c2 - c1) / 255 * amount), clamped to 0..255.
TColor MixColors(TColor color1, TColor color2, double amount);
// Two thirds and one third of 256: the blends of hot-tracked selections.
constexpr double kMixTwoThirds = 512.0 / 3.0;
constexpr double kMixOneThird = 256.0 / 3.0;

inline Integer IntMax(Integer a, Integer b) { return a > b ? a : b; }
inline Integer IntMin(Integer a, Integer b) { return a < b ? a : b; }
inline Integer IfThenInt(bool condition, Integer whenTrue, Integer whenFalse = 0) {
  return condition ? whenTrue : whenFalse;
}

// Keeps the top-left corner and swaps width and height (vertical text).
void TransposeRectSize(TRect& rect);

// A nesting counter: the first push shows the hourglass, the pop back to zero restores the
// cursor the push found; a pop at zero does nothing.
void PushGridWaitCursor();
void PopGridWaitCursor();

// Single-line text width without prefix processing.
Integer TextWidthOnCanvas(TCanvas* canvas, const AnsiString& text);

// --- the rest of the grid unit's small utilities (db_grid_eh_unit_utils.cpp) ---
class TCustomGridEh;
class TField;
struct TMessage;

// What a font looks like, kept aside and put back: restoring assigns only what differs.
struct TFontDataEh {
  Integer Height = 0;
  TFontPitch Pitch = fpDefault;
  TFontStyles Style = 0;
  TFontCharset Charset = 0;
  AnsiString Name;
  TColor Color = clWindowText;
};
void SaveFontData(TFont* font, TFontDataEh& data);
void RestoreFontData(const TFontDataEh& data, TFont* font);
// Anisotropic mapping that mirrors drawing across a width x height client (on) or not.
void SetRightToLeftCanvasMapping(TCanvas* canvas, bool on, Integer width, Integer height);
// True when the canvas draws with the mirrored mapping; device then receives the logical
// rectangle in device pixels, left below right.
bool MirroredDeviceRect(TCanvas* canvas, const TRect& logical, TRect& device);
// True for an empty list and when every field can be modified.
bool AllFieldsCanModify(const std::vector<TField*>& fields);
TMessage MakeMessageRecord(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT result);
// Raises EInvalidGridOperationEh with message.
[[noreturn]] void RaiseInvalidGridOperation(const AnsiString& message);
// Removes one pending message msg of window; a WM_QUIT removed so is posted again.
void DiscardPendingMessage(HWND window, UINT msg);
// Invalidates every cell of grid row row.
void InvalidateGridRow(TCustomGridEh* grid, Integer row);
// Measures text in a rectangle as wide as rect less margin less 2 (at least 1), wrapped or
// on one line; true when it does not fit (too wide, or taller than rect's height less
// topMargin plus 1).
bool MeasureCellText(UINT flags, TCanvas* canvas, Integer margin, Integer& height, Integer& width, bool wordWrap,
                     const TRect& rect, const AnsiString& text, Integer topMargin);
// The picture a BLOB field holds, in a new graphic of the registered kind its bytes start
// with; nullptr for an empty or Null value and for bytes no registered kind reads, so an
// unreadable picture shows as an empty cell instead of raising at every repaint.
std::unique_ptr<TGraphic> LoadFieldGraphic(TField* field);
// A picture of width x height fitted into rect: in its natural size when it fits, else
// scaled down keeping its aspect ratio (the side that overflows more fills rect, the other
// is rounded), and centred either way.
TRect FitPictureRect(Integer width, Integer height, const TRect& rect);
// A field's ReadOnly; a lookup field that is not read-only itself counts as read-only when
// it has no data set, or when every key field is (or none is found).
bool LookupFieldIsReadOnly(TField* field);
// A lookup field's key fields in its data set; empty when it names none or one the data set
// lacks, so that a chosen key would have nowhere to go.
std::vector<TField*> LookupKeyFieldsOf(TField* field);
