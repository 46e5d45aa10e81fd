// Decimal rounding by one of ten modes, with a small relative tolerance so that a value
// such as 2.675, held in binary as 2.67499999..., rounds as its decimal text suggests.
#pragma once

#include "platform/rtl/types.h"

using TABSRoundingMode = Byte;
inline constexpr TABSRoundingMode rmNone = 0, rmHalfEven = 1, rmHalfPos = 2, rmHalfNeg = 3, rmHalfDown = 4,
                                  rmHalfUp = 5, rmRndNeg = 6, rmRndPos = 7, rmRndDown = 8, rmRndUp = 9;

// value rounded to digits decimal places (negative: tens, hundreds, ...). Mode 0 and
// values that are not finite come back unchanged; a scaled value beyond 64-bit integers
// comes back unchanged too.
Extended RoundDecimal(Double value, Integer digits, TABSRoundingMode mode);
