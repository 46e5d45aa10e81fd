// Conversions between numbers and text: integers in decimal and hexadecimal, floating-point
// values in the general, exponent, fixed, number and currency formats, picture formats
// (FormatFloat), and currency amounts. Every conversion reads the process-wide settings of
// settings.h (DecimalSeparator, ThousandSeparator, CurrencyString, CurrencyFormat,
// NegCurrFormat, CurrencyDecimals) at the moment of the call.
//
// Displayed digits are rounded half away from zero on the decimal digits: a value is first
// written with 18 significant digits (correctly rounded), and those digits are then rounded
// to what the format shows. So 0.125 shown with two decimals is "0.13", while a double that
// holds 0.285 (0.28499999999999998...) shown with two decimals is "0.28".
//
// Malformed text raises EConvertError with the messages of consts.h
// ("'%s' is not a valid integer value", "'%s' is not a valid floating point value",
// "'%s' is not a valid currency value"), the text quoted as given.
#pragma once

#include <concepts>
#include <string_view>
#include <type_traits>

#include "platform/rtl/types.h"

// ---- Integers ----

AnsiString IntToStr(Integer value);
AnsiString IntToStr(Int64 value);
AnsiString UIntToStr(UInt64 value);
// Other integer types (long long, size_t, unsigned...) go to the overload that holds them.
template <std::integral T>
  requires(!std::same_as<T, Integer> && !std::same_as<T, Int64> && !std::same_as<T, bool> &&
           !std::same_as<T, char> && !std::same_as<T, char16_t>)
AnsiString IntToStr(T value) {
  if constexpr (std::is_signed_v<T>)
    return IntToStr(static_cast<Int64>(value));
  else
    return UIntToStr(static_cast<UInt64>(value));
}

// Upper-case hexadecimal of value with at least digits digits (zero-padded). A negative
// Integer shows its 32-bit two's complement ("FFFFFFFF" for -1), a negative Int64 its 64-bit one.
AnsiString IntToHex(Integer value, Integer digits);
AnsiString IntToHex(Int64 value, Integer digits);

// Reads an integer: leading spaces, an optional sign, then decimal digits, or hexadecimal
// digits after "$", "0x", "0X", "x" or "X". Nothing may follow the digits (trailing blanks
// are malformed). Decimal text must lie in the type's range; hexadecimal text may use all
// the type's bits and reads as their two's complement ("$FFFFFFFF" is -1 for StrToInt).
Integer StrToInt(std::string_view s);
Integer StrToIntDef(std::string_view s, Integer def);
bool TryStrToInt(std::string_view s, Integer& value);
Int64 StrToInt64(std::string_view s);
Int64 StrToInt64Def(std::string_view s, Int64 def);
bool TryStrToInt64(std::string_view s, Int64& value);

// ---- Floating point ----

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// A value as decimal digits: value = 0.Digits × 10^Exponent. Digits has no trailing zeros;
// a value that is (or rounds to) zero has empty Digits, Exponent 0 and Negative false.
// Special values have Digits empty and Special set.
struct TFloatRec {
  enum class Kind { Finite, Nan, Inf };
  Kind Special = Kind::Finite;
  bool Negative = false;
  Integer Exponent = 0;
  AnsiString Digits;
};

// value rounded to at most precision significant digits (1..18) and at most decimals digits
// after the decimal point (a large decimals, such as 9999, leaves only the precision limit).
TFloatRec FloatToDecimal(Extended value, Integer precision, Integer decimals);
// The same for an amount of currency; its digits are exact, so precision may be up to 19.
TFloatRec CurrToDecimal(Currency value, Integer precision, Integer decimals);

// value in the general format with 15 significant digits: the shortest of fixed notation,
// or scientific notation when the value has more than 15 integer digits or is below 0.0001
// ("0.1", "1E20", "1.23456789012346E17", "-1.5E-5"). NaN and infinities give "NAN", "INF", "-INF".
AnsiString FloatToStr(Extended value);
// value in format with precision significant digits (clamped to 1..18) and digits:
// - ffGeneral: as FloatToStr; digits (0..4) is the least number of exponent digits;
// - ffExponent: "-d.ddd…E+ddd", precision digits in all, exponent with at least digits (0..4) digits;
// - ffFixed: "-ddd.ddd" with digits (0..18) decimals; general format when the value has
//   more than precision integer digits;
// - ffNumber: as ffFixed with thousand separators;
// - ffCurrency: as ffNumber placed in the CurrencyFormat / NegCurrFormat pattern with
//   CurrencyString; digits is the number of decimals.
AnsiString FloatToStrF(Extended value, TFloatFormat format, Integer precision, Integer digits);
// FloatToStrF of a double into text, whose storage is reused: a grid or an export shows
// millions of float fields this way.
void FloatToStrF(AnsiString& text, double value, TFloatFormat format, Integer precision, Integer digits);
// FloatToStrF without the short cuts it takes for values a double holds: every value goes
// through its 18 decimal digits. The same text, more slowly; tests hold the two together.
AnsiString FloatToStrFByDecimals(Extended value, TFloatFormat format, Integer precision, Integer digits);

// value in the picture format: up to three sections separated by ";" for positive,
// negative and zero values. A missing or empty negative section uses the first with a
// minus sign before it; a missing or empty zero section uses the first (a value that
// rounds to zero counts as zero, and never shows a minus sign). In a section:
//   0  a digit, or 0 when the value has none there
//   #  a digit, or nothing when the value has none there
//   .  the decimal separator (the first one; later ones are ignored)
//   ,  anywhere in the section: thousand separators between groups of three integer digits
//   E+ E- e+ e-  scientific notation; the 0s that follow give the least exponent digits
//                (up to 4), "+" always shows the sign, "-" only a minus
//   'xx' "xx"    literal text; any other character is copied as it is
// An empty format gives FloatToStr(value).
AnsiString FormatFloat(std::string_view format, Extended value);

// Reads a floating-point number: blanks around it, an optional sign, digits with an
// optional DecimalSeparator, an optional exponent ("E" or "e", optional sign, digits). No
// thousand separators. A value beyond the range of Extended is malformed; one below its
// smallest value reads as 0.
Extended StrToFloat(std::string_view s);
Extended StrToFloatDef(std::string_view s, Extended def);
bool TryStrToFloat(std::string_view s, Extended& value);

// ---- Currency ----

// value in the general format: every significant decimal, no exponent ("1.5", "-0.0001").
AnsiString CurrToStr(Currency value);
// As FloatToStrF on the exact amount; in ffGeneral every significant decimal is shown.
AnsiString CurrToStrF(Currency value, TFloatFormat format, Integer digits);
// The same with a precision, as FloatToStrF takes one (Format's directives on currency).
AnsiString CurrToStrF(Currency value, TFloatFormat format, Integer precision, Integer digits);
// As FormatFloat on the exact amount.
AnsiString FormatCurr(std::string_view format, Currency value);
// Reads an amount as StrToFloat reads a number, exactly; digits beyond the fourth decimal
// round half to even. Amounts outside the range of Currency are malformed.
Currency StrToCurr(std::string_view s);
Currency StrToCurrDef(std::string_view s, Currency def);
bool TryStrToCurr(std::string_view s, Currency& value);
// value rounded half to even to four decimals; raises EConvertError (SInvalidCurrency)
// when it lies outside the range of Currency or is not a number.
Currency FloatToCurr(Extended value);
bool TryFloatToCurr(Extended value, Currency& result);
