// Colour names: the identifiers that layouts and settings use for TColor values ("clRed",
// "clBtnFace"), and the text form of any colour ("$00C08040" for one without a name).
// The constants themselves and ColorToRGB live in gdi/colors.h.
#pragma once

#include <functional>

#include "platform/classes/properties.h"
#include "platform/rtl/types.h"
#include "platform/ui/gdi/colors.h"

// The identifier of color ("clRed"); false when the colour has none. The first name
// listed for a value wins (clSilver, not clLtGray).
bool ColorToIdent(TColor color, AnsiString& ident);
// The colour of an identifier, compared without regard to ASCII case; false when unknown.
bool IdentToColor(const AnsiString& ident, TColor& color);
// The identifier of color, or "$" and eight hex digits.
AnsiString ColorToString(TColor color);
// An identifier, or an integer in decimal or "$hex". Raises EConvertError for other text.
TColor StringToColor(const AnsiString& s);
// Calls proc with every colour identifier, in the classic order.
void GetColorValues(const std::function<void(const AnsiString&)>& proc);
// The identifiers as enumeration names over their values, so that an integer property
// carrying them can be read and written as "clBtnFace".
const TEnumInfo& ColorIdentInfo();
