// RoundDecimal: rounding of a number to a count of decimal places (or, with a negative
// count, to tens, hundreds, ...) by one of ten modes. A small relative tolerance makes
// values whose decimal text ends in 5 but whose binary form lies just below (2.675 is held
// as 2.67499999...) round as their text suggests. The work runs in 80-bit extended precision.
#pragma once

#include <string_view>

#include "platform/rtl/types.h"

// TABSRoundingMode, one byte; codes outside 0..9 round half to even without tolerance.
enum TABSRoundingMode : Byte {
  rmNone = 0,
  rmHalfEven = 1,  // to nearest, a tie to the even whole number
  rmHalfPos = 2,   // to nearest, a tie toward positive
  rmHalfNeg = 3,   // to nearest, a tie toward negative
  rmHalfDown = 4,  // to nearest, a tie toward zero
  rmHalfUp = 5,    // to nearest, a tie away from zero
  rmRndNeg = 6,    // floor
  rmRndPos = 7,    // ceiling
  rmRndDown = 8,   // toward zero
  rmRndUp = 9,     // away from zero
};

// The relative tolerance RoundDecimal uses (bit pattern 0x3CC3C0000001E5ED).
inline constexpr double RoundingToleranceFactor = 5.481726184209375e-16;

// The engine's name and description of each mode (texts as stored, trailing blanks
// included). REQUIRES: mode <= 9.
std::string_view RoundingModeName(TABSRoundingMode mode);
std::string_view RoundingModeDescription(TABSRoundingMode mode);

// value rounded to digits places by mode. Mode 0, an infinity and a NaN give value back.
// A value whose scaled form does not fit a signed 64-bit integer (or a count of places
// right of the point beyond the extended range) also comes back unchanged: at that
// magnitude it has no digits left at the place asked for. Places left of the point beyond
// the extended range give 0.
Extended RoundDecimal(double value, Integer digits, TABSRoundingMode mode);

// The same with the tolerance factor given; RoundDecimal passes RoundingToleranceFactor.
Extended RoundDecimalWithTolerance(Extended value, Integer digits, TABSRoundingMode mode, double tolerance);
