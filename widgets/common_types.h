// The enumerations the component set's controls publish and its drawing routines take.
// Layouts store these by name, so the names and their order are fixed.
#pragma once

#include <cstdint>

namespace widgets {

enum TFrameStyleEx {
  fsNone, fsFlat, fsGroove, fsBump, fsLowered, fsButtonDown, fsRaised, fsButtonUp, fsStatus, fsPopup,
  fsFlatBold, fsFlatRounded
};
// The frame styles of edit-like controls: every TFrameStyleEx but fsFlatRounded.
using TFrameStyle = TFrameStyleEx;

enum TSide : unsigned { sdLeft = 1, sdTop = 2, sdRight = 4, sdBottom = 8 };
using TSides = unsigned;  // a set of TSide bits
constexpr TSides sdAllSides = sdLeft | sdTop | sdRight | sdBottom;

enum TRzVisualStyle { vsClassic, vsWinXP, vsGradient };
enum TRzGradientColorStyle { gcsSystem, gcsMSOffice, gcsCustom };
enum TGradientDirection {
  gdDiagonalUp, gdDiagonalDown, gdHorizontalEnd, gdHorizontalCenter, gdHorizontalBox, gdVerticalEnd,
  gdVerticalCenter, gdVerticalBox, gdSquareBox, gdBigSquareBox
};
enum TTextStyle { tsNormal, tsRaised, tsRecessed, tsShadow };
enum TAlignmentVertical { avTop, avCenter, avBottom };
enum TFramingPreference { fpCustomFraming, fpXPThemes };
enum TRzButtonHotTrackStyle { htsInterior, htsFrame };
enum TRzHotTrackColorType { htctComplement, htctActual };
enum TRzGroupBarGradientPath { gpTopToBottom, gpBottomToTop };
enum TRzScrollStyle { scsNone, scsLeft, scsUp, scsRight, scsDown };
enum TOrientation { orHorizontal, orVertical };
enum TBarStyle { bsTraditional, bsLED, bsGradient };

// The colour palettes of the desktop's colour schemes.
enum TXPColorScheme { xcsNormal, xcsHomestead, xcsMetallic };

}  // namespace widgets
