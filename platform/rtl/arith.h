// Arithmetic with the platform's rounding rules, and integer and currency operations that
// raise exceptions where the processor would trap or silently wrap.
//
// Floating-point faults raise as the platform's unmasked floating-point exceptions do: an
// invalid operation (a value that cannot become an integer, the power of a negative base
// with a fractional exponent) raises EInvalidOp, a division by zero EZeroDivide, a finite
// computation that overflows EOverflow.
#pragma once

#include "platform/rtl/types.h"

// a × b / c with a 64-bit intermediate, rounded half away from zero; -1 when c is 0 or the
// result does not fit in an Integer.
Integer MulDiv(Integer a, Integer b, Integer c);

// x rounded to the nearest integer, halves to the even neighbour (Round(2.5) = 2,
// Round(3.5) = 4, Round(-2.5) = -2). Raises EInvalidOp when the result is not an Int64.
Int64 Round(Extended x);
// x without its fraction, towards zero. Raises EInvalidOp when the result is not an Int64.
Int64 Trunc(Extended x);
// The integral part of x, towards zero, as a float (no range limit).
Extended Int(Extended x);
// x - Int(x), with the sign of x.
Extended Frac(Extended x);
// The least integer >= x / the greatest integer <= x. Raise EInvalidOp outside Integer.
Integer Ceil(Extended x);
Integer Floor(Extended x);

// base raised to exponent: 1 for exponent 0, 0 for base 0 and a positive exponent, the
// repeated product for an integral exponent, else exp(exponent × ln base).
Extended Power(Extended base, Extended exponent);
// base raised to an integral exponent by repeated squaring; a negative exponent gives the
// reciprocal (0 to a negative power raises EZeroDivide).
Extended IntPower(Extended base, Integer exponent);

// Integer division and remainder that raise EDivByZero for a zero divisor and EIntOverflow
// for the one quotient that does not fit (the least value divided by -1), where the
// processor would trap. The quotient truncates towards zero; the remainder has the sign of
// the dividend (ModInt(least value, -1) is 0).
Integer DivInt(Integer a, Integer b);
Integer ModInt(Integer a, Integer b);
Int64 DivInt(Int64 a, Int64 b);
Int64 ModInt(Int64 a, Int64 b);
// Both at once, with the same rules.
void DivMod(Integer dividend, Integer divisor, Integer& result, Integer& remainder);
void DivMod(Int64 dividend, Int64 divisor, Int64& result, Int64& remainder);

// ---- Currency: an Int64 of ten-thousandths ----

Extended CurrToFloat(Currency c);
// value as an amount; raises EOverflow when it does not fit.
Currency IntToCurr(Int64 value);

// Sums and differences are exact; products and quotients round half to even to four
// decimals. A result outside the range of Currency raises EOverflow, division by a zero
// amount EZeroDivide.
Currency operator+(Currency a, Currency b);
Currency operator-(Currency a, Currency b);
Currency operator-(Currency a);
Currency operator*(Currency a, Currency b);
Currency operator/(Currency a, Currency b);
