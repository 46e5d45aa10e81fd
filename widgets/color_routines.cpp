#include "widgets/color_routines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/rtl/strings.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/themes.h"
#include "platform/ui/window/window.h"

namespace widgets {

namespace {

// Rounds half to even, as the conversions of the colour model do.
Byte RoundByte(double v) { return static_cast<Byte>(std::clamp(std::nearbyint(v), 0.0, 255.0)); }

bool ThemesOn() { return ThemeServices()->ThemesEnabled(); }

// Resolved so that what these routines answer is always a plain RGB value, as the rest of
// the colour arithmetic gives.
TColor Plain(TColor color) { return static_cast<TColor>(ColorToRGB(color)); }

ColorSchemeNameSource& SchemeSource() {
  static ColorSchemeNameSource source;
  return source;
}

struct SchemeState {
  bool fullColor = ScreenHasFullColor();
  TXPColorScheme scheme = DetectXPColorScheme();
};
SchemeState& State() {
  static SchemeState state;
  return state;
}

// The office palette of each scheme: panel gradient start and stop, panel frame, group bar
// start and stop.
struct OfficePalette {
  TColor panelStart, panelStop, panelFrame, groupStart, groupStop;
};
const OfficePalette& Office(TXPColorScheme scheme) {
  static const OfficePalette palettes[] = {
      {0xFFEFE3, 0xEABB99, 0xBF7F57, 0xE7A27B, 0xD67563},
      {0xEDFFFF, 0x92C7B8, 0x77A17F, 0xADD9CC, 0x84BDA5},
      {0xFFF9F9, 0xD0BCBD, 0xB19F9F, 0xD4C8C4, 0xC8B3B1},
  };
  return palettes[scheme];
}
bool UseOffice(TRzGradientColorStyle colorStyle) { return colorStyle == gcsMSOffice && ThemesOn(); }

}  // namespace

void ColorToHueSatLum(TColor color, Byte& hue, Byte& sat, Byte& lum) {
  const COLORREF c = ColorToRGB(color);
  const double r = RedOf(c) / 255.0, g = GreenOf(c) / 255.0, b = BlueOf(c) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const double l = (mx + mn) / 2;
  double h = 0, s = 0;
  if (mx != mn) {
    const double delta = mx - mn;
    s = l < 0.5 ? delta / (mx + mn) : delta / (2 - mx - mn);
    if (r == mx)
      h = (g - b) / delta;
    else if (g == mx)
      h = 2 + (b - r) / delta;
    else
      h = 4 + (r - g) / delta;
    h /= 6;
    if (h < 0) h += 1;
  }
  hue = RoundByte(h * 240);
  sat = RoundByte(s * 240);
  lum = RoundByte(l * 240);
}

Byte HueOfColor(TColor color) {
  Byte h, s, l;
  ColorToHueSatLum(color, h, s, l);
  return h;
}

TColor HueSatLumToColor(int hue, int sat, int lum) {
  // The hue scale is 0..239 here while the forward conversion multiplies by 240, so a round
  // trip may move a hue slightly; stored colours depend on that.
  const double h = hue / 239.0, s = sat / 240.0, l = lum / 240.0;
  const double m2 = l < 0.5 ? l * (1 + s) : l + s - l * s;
  if (m2 <= 0) return clBlack;
  const double m1 = 2 * l - m2;
  const double sv = (m2 - m1) / m2;
  const double h6 = h * 6;
  const int sextant = static_cast<int>(h6);
  const double fract = h6 - sextant;
  const double vsf = m2 * sv * fract;
  const double mid1 = m1 + vsf, mid2 = m2 - vsf;
  double r, g, b;
  switch (sextant) {
    case 1: r = mid2, g = m2, b = m1; break;
    case 2: r = m1, g = m2, b = mid1; break;
    case 3: r = m1, g = mid2, b = m2; break;
    case 4: r = mid1, g = m1, b = m2; break;
    case 5: r = m2, g = m1, b = mid2; break;
    default: r = m2, g = mid1, b = m1; break;
  }
  auto channel = [](double v) { return RoundByte(std::min(v, 1.0) * 255); };
  return RGBColor(channel(r), channel(g), channel(b));
}

TColor DarkenColor(TColor color, int amount) {
  Byte h, s, l;
  ColorToHueSatLum(color, h, s, l);
  return HueSatLumToColor(h, s, std::max(l - amount, 0));
}

TColor LightenColor(TColor color, int amount) {
  Byte h, s, l;
  ColorToHueSatLum(color, h, s, l);
  return HueSatLumToColor(h, s, std::min(l + amount, 255));
}

TColor ShiftColorLuminance(TColor color, int adjustment) {
  if (adjustment < 0) return DarkenColor(color, -adjustment);
  if (adjustment > 0) return LightenColor(color, adjustment);
  return color;
}

TColor AlphaBlendColors(TColor foreColor, TColor backColor, Byte alpha) {
  const COLORREF f = ColorToRGB(foreColor), b = ColorToRGB(backColor);
  const float x = alpha / 255.0f;
  auto mix = [x](int fc, int bc) { return static_cast<int>(std::nearbyint(fc * x + bc * (1 - x))); };
  return RGBColor(mix(RedOf(f), RedOf(b)), mix(GreenOf(f), GreenOf(b)), mix(BlueOf(f), BlueOf(b)));
}

bool ColorsNearlyEqual(TColor color1, TColor color2) {
  Byte h1, s1, l1, h2, s2, l2;
  ColorToHueSatLum(color1, h1, s1, l1);
  ColorToHueSatLum(color2, h2, s2, l2);
  return std::abs(h1 - h2) < 20 && std::abs(l1 - l2) < 60;
}

TColor OppositeHueColor(TColor color, int luminance) {
  const int h = HueOfColor(color);
  return HueSatLumToColor(h < 120 ? h + 120 : h - 120, 240, luminance);
}

TColor ThemedElementColor(int slot) {
  if (!ThemesOn()) return Plain(clBtnFace);
  TThemeServices* services = ThemeServices();
  auto color = [&](TThemedElementDetails details, int prop) {
    return static_cast<TColor>(services->GetElementColor(details, prop, ColorToRGB(clBtnFace)));
  };
  switch (slot) {
    case 0: return color(services->GetElementDetails(teEditRoot), TMT_BORDERCOLOR);
    case 1:
    case 2: return color(services->GetElementDetails(tebNormalGroupHead), TMT_TEXTCOLOR);
    case 3:
    case 5: return color(services->GetElementDetails(tebNormalGroupBackground), TMT_FILLCOLOR);
    case 4: return color(services->GetElementDetails(tebHeaderBackgroundNormal), TMT_GRADIENTCOLOR1);
    case 6: return color(services->GetElementDetails(tbGroupBoxNormal), TMT_TEXTCOLOR);
    case 7: return color(services->GetElementDetails(tsSpinRoot), TMT_BORDERCOLOR);
    default: return clWhite;
  }
}

void SetColorSchemeNameSource(ColorSchemeNameSource source) { SchemeSource() = std::move(source); }

TXPColorScheme DetectXPColorScheme() {
  const auto& source = SchemeSource();
  const std::optional<AnsiString> name = source ? source() : std::nullopt;
  const AnsiString upper = UpperCase(name.value_or(AnsiString()));
  if (upper == "HOMESTEAD") return xcsHomestead;
  if (upper == "METALLIC") return xcsMetallic;
  return xcsNormal;
}

bool FullColorSupported() { return State().fullColor; }
TXPColorScheme XPColorScheme() { return State().scheme; }
void SetXPColorScheme(TXPColorScheme scheme) { State().scheme = scheme; }

bool ScreenHasFullColor() {
  HDC dc = GetDC(nullptr);
  const int colors = GetDeviceCaps(dc, NUMCOLORS);
  ReleaseDC(nullptr, dc);
  return colors == -1;
}

void PanelGradientColors(TRzGradientColorStyle colorStyle, TColor& startColor, TColor& stopColor) {
  if (UseOffice(colorStyle)) {
    startColor = Office(XPColorScheme()).panelStart;
    stopColor = Office(XPColorScheme()).panelStop;
  } else {
    startColor = Plain(clWindow);
    stopColor = DarkenColor(clBtnFace, 10);
  }
}

TColor PanelGradientFrameColor(TRzGradientColorStyle colorStyle) {
  return UseOffice(colorStyle) ? Office(XPColorScheme()).panelFrame : LightenColor(clBtnShadow, 30);
}

void StatusBarGradientColors(TRzGradientColorStyle colorStyle, TColor& startColor, TColor& stopColor,
                             TColor& dividerColor) {
  if (UseOffice(colorStyle)) {
    startColor = Office(XPColorScheme()).panelStop;
    stopColor = Office(XPColorScheme()).panelStart;
    dividerColor = startColor;
  } else {
    startColor = DarkenColor(clBtnFace, 20);
    stopColor = Plain(clWindow);
    dividerColor = DarkenColor(clBtnFace, 40);
  }
}

void GroupBarGradientColors(TRzGradientColorStyle colorStyle, TColor& startColor, TColor& stopColor) {
  if (UseOffice(colorStyle)) {
    startColor = Office(XPColorScheme()).groupStart;
    stopColor = Office(XPColorScheme()).groupStop;
  } else {
    startColor = AlphaBlendColors(clBlack, clBtnFace, 40);
    stopColor = AlphaBlendColors(clBlack, clBtnFace, 80);
  }
}

}  // namespace widgets
