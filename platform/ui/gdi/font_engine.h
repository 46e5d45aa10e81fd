// The source of glyphs for the drawing layer. The gdi layer lays out text itself (lines,
// tabs, prefixes, ellipses, alignment) and asks the installed FontEngine only for a font's
// metrics, for advances of characters and for the pixels of a run of text.
//
// The default engine is the fixed test font (FixedFontEngine): exact, machine-independent
// metrics and box-shaped glyphs, for headless runs and for tests that assert geometry.
// The backend installs an engine drawing real glyphs (Qt's fonts).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/base/wintypes.h"
#include "platform/ui/gdi/region.h"
#include "platform/ui/gdi/surface.h"

struct LOGFONTW {
  LONG lfHeight = 0;  // < 0: character height in pixels; > 0: cell height; 0: default size.
  LONG lfWidth = 0;
  LONG lfEscapement = 0;  // Tenths of a degree, counter-clockwise.
  LONG lfOrientation = 0;
  LONG lfWeight = 0;  // 0 = normal (400); 700 = bold.
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  char16_t lfFaceName[32] = {};
};

// Metrics of a realized font, in pixels.
struct FontMetrics {
  int Height = 0;  // Ascent + Descent: the cell height.
  int Ascent = 0;
  int Descent = 0;
  int InternalLeading = 0;  // Height minus the character height (the em size in pixels).
  int ExternalLeading = 0;
  int AveCharWidth = 0;
  int MaxCharWidth = 0;
  int Weight = 400;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  bool FixedPitch = false;
  int SlopeRise = 1;  // The italic slant as run / rise (0 / 1 when upright).
  int SlopeRun = 0;
};

// A font realized at a size; immutable and shared by every DC that selects it.
class FontFace {
 public:
  virtual ~FontFace() = default;
  virtual const FontMetrics& Metrics() const = 0;
  // The advance of the character c (a UTF-16 unit; surrogate halves give their pair's
  // width on the first and 0 on the second).
  virtual int Advance(char16_t c) const = 0;
  // Draws text with its cell's top-left at (x, y) on target, every character advancing by
  // advances[i] pixels, in color, touching only pixels inside clip (surface coordinates).
  // The font's escapement rotates the run around (x, y). Underline and strike-out are the
  // engine's to draw.
  virtual void Draw(Surface& target, int x, int y, std::u16string_view text, const int* advances,
                    COLORREF color, const Region& clip) const = 0;
  // The family actually used (after substitution).
  virtual std::u16string FamilyName() const = 0;
};

class FontEngine {
 public:
  virtual ~FontEngine() = default;
  // A font for the description (face name already read; size rules as in LOGFONTW).
  virtual std::shared_ptr<const FontFace> Realize(const LOGFONTW& lf) = 0;
};

// The engine in use (the fixed test font until a backend installs another).
FontEngine& CurrentFontEngine();
// Installs engine (nullptr restores the fixed test font); returns the previous one installed.
// Fonts realized earlier stay as they are.
std::unique_ptr<FontEngine> InstallFontEngine(std::unique_ptr<FontEngine> engine);

// The fixed test font, exact on every machine. Character height em = -lfHeight for negative
// heights (13 for 0); for a positive cell height H, internal leading = H / 9 and
// em = H - that. Otherwise internal leading = em / 8 and Height = em + internal leading.
// Descent = Height / 5, Ascent = Height - Descent, no external leading.
// AveCharWidth = (em + 1) / 2: characters below U+1100 advance by it, all others by twice
// it (MaxCharWidth). A space or control character draws nothing; any other character
// draws a filled box from x + 1 to x + advance - 1 and from the internal leading down to
// the baseline. Underline: the row below the baseline; strike-out: the row halfway up the
// box. Escapement is not drawn (the run stays horizontal).
class FixedFontEngine : public FontEngine {
 public:
  std::shared_ptr<const FontFace> Realize(const LOGFONTW& lf) override;
};
