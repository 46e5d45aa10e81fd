// Colour arithmetic of the component set: an HSL model on a 0-240 scale, shading by
// luminance, blending, closeness, and the gradient palettes of the desktop's colour schemes.
// Every routine resolves system colours first, so results are plain RGB values.
#pragma once

#include <functional>
#include <optional>

#include "platform/rtl/types.h"
#include "platform/ui/gdi/colors.h"
#include "widgets/common_types.h"

namespace widgets {

// Hue (0 red, 80 green, 160 blue), saturation and luminance, each 0..240.
void ColorToHueSatLum(TColor color, Byte& hue, Byte& sat, Byte& lum);
Byte HueOfColor(TColor color);
// lum may exceed 240 (up to 255): the channels then saturate toward white.
TColor HueSatLumToColor(int hue, int sat, int lum);
// amount is in luminance units (0..240).
TColor DarkenColor(TColor color, int amount);
TColor LightenColor(TColor color, int amount);
// Negative darkens by the magnitude, positive lightens; 0 returns color untouched (a
// system colour stays a system colour).
TColor ShiftColorLuminance(TColor color, int adjustment);
// alpha 255 gives foreColor alone.
TColor AlphaBlendColors(TColor foreColor, TColor backColor, Byte alpha);
// Hue within 20 and luminance within 60; saturation does not count.
bool ColorsNearlyEqual(TColor color1, TColor color2);
// The fully saturated colour of the opposite hue with the given luminance.
TColor OppositeHueColor(TColor color, int luminance);

// A colour of the active theme: 0 the edit border, 6 the group box caption, 7 the spin
// border; clBtnFace while themes are off; white for slots that name nothing.
TColor ThemedElementColor(int slot);

// Where the desktop's colour-scheme name comes from. There is no system registry on this
// platform, so by default the value is absent and the normal scheme applies; a settings
// seam lets tests (or a future desktop setting) supply a name.
using ColorSchemeNameSource = std::function<std::optional<AnsiString>()>;
void SetColorSchemeNameSource(ColorSchemeNameSource source);
// "HOMESTEAD" and "METALLIC" (any case) select their palettes, anything else the normal one.
TXPColorScheme DetectXPColorScheme();

// The unit's two values: whether the screen shows full colour (read once at start) and the
// colour scheme (read at start and again on every theme change).
bool FullColorSupported();
TXPColorScheme XPColorScheme();
void SetXPColorScheme(TXPColorScheme scheme);
bool ScreenHasFullColor();

// Gradient palettes: the system palette, or the scheme's office palette when colorStyle
// is gcsMSOffice and themes are on.
void PanelGradientColors(TRzGradientColorStyle colorStyle, TColor& startColor, TColor& stopColor);
TColor PanelGradientFrameColor(TRzGradientColorStyle colorStyle);
void StatusBarGradientColors(TRzGradientColorStyle colorStyle, TColor& startColor, TColor& stopColor,
                             TColor& dividerColor);
void GroupBarGradientColors(TRzGradientColorStyle colorStyle, TColor& startColor, TColor& stopColor);

// The RGB channels of a resolved colour.
inline int RedOf(COLORREF c) { return static_cast<int>(c & 0xFF); }
inline int GreenOf(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int BlueOf(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }
inline TColor RGBColor(int r, int g, int b) { return static_cast<TColor>(r | (g << 8) | (b << 16)); }

}  // namespace widgets
