// Small glyphs (drop-down and direction arrows, the custom check box), font and text helpers
// and the system tests that the controls of the set share.
#pragma once

#include <string_view>

#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/graphics/graphics.h"
#include "widgets/common_types.h"

namespace widgets {

enum TArrowLook { arClassic, arWinXP, arVista };
enum TArrowDirection { adUp, adDown, adLeft, adRight };
enum TCheckDrawState { cdsNormal, cdsDown, cdsHot, cdsDisabled };
enum TWindowsVersionId { wvWin95, wvWinNT, wvWin98, wvWinME, wvWin2000, wvWinXP, wvWin2003, wvWinVista, wvWin7 };

// A filled arrow around the rectangle's centre. The drop-down arrow takes the small
// triangle on systems from the vsta generation on, whatever look is asked.
void PaintDropDownArrow(TCanvas* canvas, const TRect& rect, TArrowLook look, bool enabled);
void PaintDirectionArrow(TCanvas* canvas, const TRect& rect, TArrowLook look, bool enabled,
                         TArrowDirection direction);

// The colours and state of a custom-drawn check box glyph.
struct TCheckGlyphStyle {
  TColor readOnlyColor = clInfoBk;
  bool readOnlyColorOnFocus = false;
  bool readOnly = false;
  TColor hotColor = clNone;
  TColor hotStartColor = clNone;
  TColor disabledColor = clBtnFace;
  TColor focusColor = clWindow;
  TColor fillColor = clWindow;
  TColor markColor = clWindowText;
  TColor frameColor = clBtnShadow;
  TRzButtonHotTrackStyle hotTrackStyle = htsInterior;
  bool focused = false;
};
void PaintCheckGlyph(TCanvas* canvas, const TRect& rect, TCheckBoxState state, const TCheckGlyphStyle& style,
                     TCheckDrawState drawState);

// The close glyph of a tool caption, a cross of two-pixel strokes centred in rect. Drawn by
// hand: the symbol font that holds this glyph is not installed here, and a substitute font
// would show a plain letter instead.
void PaintCloseGlyph(TCanvas* canvas, const TRect& rect, TColor color);

// A font handle like font turned by angleDegrees; the caller deletes it.
HFONT CreateRotatedFont(TFont* font, int angleDegrees);
bool FontIsTrueType(TFont* font);
// The font's cell height plus 2.
int MinimumFontHeight(TFont* font);
// Drops the accelerator marks: "&&" becomes "&", a lone "&" before a character goes; the
// last character always stays.
AnsiString StripAccelerators(const AnsiString& text);
// Whether ch begins a two-byte character of the system's code page.
bool IsLeadByteChar(char ch);
// Whether ch is one of the characters of charSet.
bool CharInCharSet(char ch, std::string_view charSet);
// The first character after leading blanks and control characters, or #0.
char FirstNonBlankChar(const AnsiString& text);
int PaintTextFormatted(TCanvas* canvas, const AnsiString& text, const TRect& rect, UINT format);
int PaintTextCentered(TCanvas* canvas, const AnsiString& text, const TRect& rect);
LRESULT SendTextMessage(HWND window, UINT msg, WPARAM wParam, const AnsiString& text);

// The rectangle of the given size centred in rect (truncating).
TRect CenteredRect(const TRect& rect, int width, int height);
// Redraws rect of the window's frame, unless the window shows nothing.
void InvalidateFrameArea(HWND window, const TRect& rect);
// Invalidates every child of container that publishes a true "Transparent".
void InvalidateTransparentChildren(TWinControl* container);
// There is no form designer in this program, so no routine tells one that a form changed.

// The platform version the version tests read: this platform answers the modern NT line.
struct TWindowsVersion {
  int platformId = 2;
  int major = 6;
  int minor = 1;
};
void SetWindowsVersion(const TWindowsVersion& version);
bool IsWindowsVersion(TWindowsVersionId version);
bool IsWindowsVersionOrLater(TWindowsVersionId version);

}  // namespace widgets
