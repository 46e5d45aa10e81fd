// Variant: a value of one of the platform's variant kinds, with the platform's conversions
// and comparisons. Field values, key lists for Locate/Lookup, editor values and grid cells
// travel as variants.
//
// Kinds held: Empty (unassigned), Null, the integer kinds (Smallint, Integer, ShortInt, Byte,
// Word, LongWord, Int64), Single, Double, Currency, Date, Boolean, Error (a status code),
// String (8-bit GBK text), OleStr (wide text) and one-dimensional arrays (varArray | element
// kind). A Variant is a value: copying copies an array with its elements.
//
// Conversion rules (every As... accessor, VarAsType, VarToStr...):
// - Empty converts to 0, 0.0, false, "" and date 0. Null converts to nothing but Null and
//   Empty: any other target raises EVariantTypeCastError "Could not convert variant of type
//   (Null) into type (Integer)" (the target's name from VarTypeAsText). VarToStr and
//   VarToWideStr are the exception: they give "" for Null.
// - Floats, dates and currency convert to integers by rounding half to even; a value outside
//   the target's range (or NaN/infinity) raises EVariantOverflowError "Variant overflow".
// - Boolean True is -1 as a number and "True" as text (False: 0, "False"); a number is true
//   when it is not 0.
// - Text converts to an integer by the integer rules of StrToInt64 (blanks, sign, "$"/"0x"
//   hex), failing that by the float rules of StrToFloat (then rounded), failing that as
//   "True"/"False" (any case, -1/0); to a float the same without the integer step; to
//   Currency by StrToCurr's rules; to a date by StrToDateTime's rules; to Boolean as
//   "True"/"False" (any case) or a number. Text that fits none of these raises
//   EVariantTypeCastError "Could not convert variant of type (String) into type (...)".
// - Numbers become text through IntToStr, FloatToStr (Single shows its exact float value),
//   CurrToStr; dates through DateTimeToStr. Wide and 8-bit text convert through the GBK
//   code page.
// - Error and array values convert to nothing but themselves (EVariantTypeCastError).
//
// Comparison rules (==, !=, <, <=, >, >=, VarCompareValue):
// - Null equals Null and nothing else; Null orders before every other value.
// - Empty compares as 0 with a number and as "" with text; Empty equals Empty.
// - Two 8-bit texts compare by AnsiCompareStr (locale order, case-sensitive); a wide text
//   with any text by WideCompareStr.
// - Text against a number compares numerically: the text converts to the number's kind by
//   the rules above, and raises EVariantTypeCastError when it does not convert. Text against a date
//   converts to a date.
// - Integers, currency and floats compare by value across kinds; a NaN is unordered (every
//   operator but != gives false). Two Booleans order False before True; a Boolean against
//   a number counts as -1 or 0.
// - Two arrays are equal when their bounds agree and their elements are equal in order; an
//   array against a non-array, ordering of arrays, and Error values raise
//   EVariantInvalidOpError "Invalid variant operation".
//
// Arithmetic rules (+, -, *, /):
// - Null with anything gives Null. Arrays and Error values raise EVariantInvalidOpError.
// - + of two texts (or a text and Empty) concatenates; the result is OleStr when either side
//   is, else String. Otherwise text takes part as the Double it converts to (or raises
//   EVariantTypeCastError). Empty with Empty gives Empty; Empty is 0 with a number.
// - / always gives a Double (a Date takes part as its serial number). x / 0 raises
//   EZeroDivide, 0 / 0 EInvalidOp.
// - With a Single or Double the result is a Double. A sum with a Date, and a Date minus a
//   number, are Dates; a Date in any other operation gives a Double. With Currency (and no
//   float) the result is Currency, exact to four decimals (a product rounds half to even);
//   leaving Currency's range raises EVariantOverflowError.
// - Integers (Boolean counts as -1 or 0): two of the same kind give that kind, two of
//   different kinds an Integer (Int64 when either is Int64 or LongWord); a result that
//   leaves its kind widens to Integer, then Int64, instead of wrapping; leaving Int64
//   raises EVariantOverflowError.
#pragma once

#include <initializer_list>
#include <memory>
#include <variant>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"

// The variant failures, each an EVariantError.
class EVariantTypeCastError : public EVariantError {
 public:
  using EVariantError::EVariantError;
};
class EVariantOverflowError : public EVariantError {
 public:
  using EVariantError::EVariantError;
};
class EVariantInvalidOpError : public EVariantError {
 public:
  using EVariantError::EVariantError;
};
class EVariantBadIndexError : public EVariantError {
 public:
  using EVariantError::EVariantError;
};
class EVariantNotAnArrayError : public EVariantError {
 public:
  using EVariantError::EVariantError;
};
class EVariantArrayCreateError : public EVariantError {
 public:
  using EVariantError::EVariantError;
};

using TVarType = Word;

inline constexpr TVarType varEmpty = 0x0000;
inline constexpr TVarType varNull = 0x0001;
inline constexpr TVarType varSmallint = 0x0002;
inline constexpr TVarType varInteger = 0x0003;
inline constexpr TVarType varSingle = 0x0004;
inline constexpr TVarType varDouble = 0x0005;
inline constexpr TVarType varCurrency = 0x0006;
inline constexpr TVarType varDate = 0x0007;
inline constexpr TVarType varOleStr = 0x0008;
inline constexpr TVarType varDispatch = 0x0009;
inline constexpr TVarType varError = 0x000A;
inline constexpr TVarType varBoolean = 0x000B;
inline constexpr TVarType varVariant = 0x000C;
inline constexpr TVarType varUnknown = 0x000D;
inline constexpr TVarType varShortInt = 0x0010;
inline constexpr TVarType varByte = 0x0011;
inline constexpr TVarType varWord = 0x0012;
inline constexpr TVarType varLongWord = 0x0013;
inline constexpr TVarType varInt64 = 0x0014;
inline constexpr TVarType varString = 0x0100;
inline constexpr TVarType varTypeMask = 0x0FFF;
inline constexpr TVarType varArray = 0x2000;

class Variant {
 public:
  // Empty.
  Variant() = default;
  Variant(bool value);                 // Boolean
  Variant(char value);                 // String of that one byte
  Variant(char16_t value);             // OleStr of that one character
  Variant(signed char value);          // ShortInt
  Variant(unsigned char value);        // Byte
  Variant(short value);                // Smallint
  Variant(unsigned short value);       // Word
  Variant(int value);                  // Integer
  Variant(unsigned int value);         // LongWord
  Variant(long value);                 // Int64
  Variant(long long value);            // Int64
  Variant(float value);                // Single
  Variant(double value);               // Double (use VarFromDateTime for a date)
  Variant(long double value);          // Double, rounded to double precision
  Variant(Currency value);             // Currency
  Variant(AnsiString value);           // String
  Variant(const char* value);          // String; nullptr gives ""
  Variant(WideString value);           // OleStr
  Variant(const char16_t* value);      // OleStr; nullptr gives u""

  Variant(const Variant&) = default;
  Variant& operator=(const Variant&) = default;
  // The moved-from value is left Empty.
  Variant(Variant&& other) noexcept;
  Variant& operator=(Variant&& other) noexcept;
  ~Variant() = default;

  // The type code: a simple kind, or varArray | element kind for an array.
  TVarType VarType() const { return type_; }

  // Conversions to C++ values by the rules in the comment at the top of this file.
  Integer AsInteger() const;
  Int64 AsInt64() const;
  SmallInt AsSmallint() const;
  ShortInt AsShortInt() const;
  Byte AsByte() const;
  Word AsWord() const;
  LongWord AsLongWord() const;
  Single AsSingle() const;
  Double AsDouble() const;
  Currency AsCurrency() const;
  TDateTime AsDateTime() const;
  bool AsBoolean() const;
  AnsiString AsString() const;      // raises for Null; VarToStr gives "" instead
  WideString AsWideString() const;  // raises for Null; VarToWideStr gives u"" instead
  Integer AsError() const;          // the code of an Error value; raises for other kinds

  // Array element at a position between the bounds. Raises EVariantNotAnArrayError
  // "Variant is not an array" for a non-array and EVariantBadIndexError "Variant or safe
  // array index out of bounds" outside them.
  const Variant& operator[](Integer index) const;
  // Stores a value at a position (same errors); in an array of a simple element kind the
  // value is converted to that kind first (conversion errors as VarAsType).
  void PutElement(Integer index, const Variant& value);

 private:
  friend struct VariantImpl;  // the conversions and array routines of variant.cpp

  struct ArrayData;
  // The array payload; copying copies the elements.
  class ArrayBox {
   public:
    explicit ArrayBox(std::unique_ptr<ArrayData> data);
    ArrayBox(const ArrayBox& other);
    ArrayBox(ArrayBox&& other) noexcept;
    ArrayBox& operator=(const ArrayBox& other);
    ArrayBox& operator=(ArrayBox&& other) noexcept;
    ~ArrayBox();
    ArrayData& operator*() const { return *data_; }
    ArrayData* operator->() const { return data_.get(); }

   private:
    std::unique_ptr<ArrayData> data_;  // null only after a move
  };

  Variant(TVarType type, Int64 ordinal) : type_(type), value_(ordinal) {}
  Variant(TVarType type, double real) : type_(type), value_(real) {}

  TVarType type_ = varEmpty;  // kind code, see VarType()
  // Int64: the integer kinds, Boolean (0/1), Currency (amount × 10000), Error (code);
  // double: Single, Double, Date; AnsiString: String; WideString: OleStr; ArrayBox: arrays.
  std::variant<Int64, double, AnsiString, WideString, ArrayBox> value_ = Int64{0};
};

// Null and Empty.
Variant Null();
Variant Unassigned();
// A Date value.
Variant VarFromDateTime(TDateTime value);
// An Error value carrying a status code.
Variant VarAsError(Integer code);

TVarType VarType(const Variant& value);
bool VarIsNull(const Variant& value);
bool VarIsEmpty(const Variant& value);
bool VarIsClear(const Variant& value);  // Empty
bool VarIsArray(const Variant& value);
bool VarIsStr(const Variant& value);      // String or OleStr
bool VarIsOrdinal(const Variant& value);  // the integer kinds and Boolean
bool VarIsFloat(const Variant& value);    // Single, Double, Currency
bool VarIsNumeric(const Variant& value);  // ordinal or float (a Date is neither)

// The platform's name of a type code, as the conversion errors show it: "Integer",
// "String", "OleStr", "Array Variant"...
AnsiString VarTypeAsText(TVarType type);

// The text of a value; Null gives "" (every other kind as AsString).
AnsiString VarToStr(const Variant& value);
WideString VarToWideStr(const Variant& value);
// The text of a value, def for Null.
AnsiString VarToStrDef(const Variant& value, const AnsiString& def);
// The value as a date (AsDateTime).
TDateTime VarToDateTime(const Variant& value);
// The value converted to a simple kind (or to itself when it already has that type code).
// varEmpty gives Empty and varNull gives Null from any value; other targets follow the
// conversion rules. Targets that no value converts to (varDispatch, varUnknown, varVariant,
// array codes) raise the conversion error.
Variant VarAsType(const Variant& value, TVarType type);

// An array of Variant elements with bounds 0 .. size-1 (elements may be arrays themselves).
Variant VarArrayOf(std::initializer_list<Variant> values);
// An array with bounds low .. high (high = low - 1 gives no elements), every element Empty
// for varVariant and the kind's zero otherwise. Raises EVariantError "Error creating variant
// or safe array" (EVariantArrayCreateError) when high < low - 1 or the element kind
// cannot be held in an array.
Variant VarArrayCreate(Integer low, Integer high, TVarType elementType);
// Changes the high bound, keeping the elements that stay and adding zero/Empty ones.
// Same errors as VarArrayCreate; "Variant is not an array" for a non-array.
void VarArrayRedim(Variant& array, Integer high);
// 1 for an array, 0 otherwise.
Integer VarArrayDimCount(const Variant& value);
// The bounds of dimension dim (which must be 1: else "Variant or safe array index out of
// bounds"); "Variant is not an array" for a non-array.
Integer VarArrayLowBound(const Variant& value, Integer dim);
Integer VarArrayHighBound(const Variant& value, Integer dim);

// Comparisons by the rules in the comment at the top of this file.
enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };
// How a relates to b; vrNotEqual for unordered values (NaN) and for unequal arrays.
// Raises as the operators do.
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b);
bool operator==(const Variant& a, const Variant& b);
bool operator!=(const Variant& a, const Variant& b);
bool operator<(const Variant& a, const Variant& b);
bool operator<=(const Variant& a, const Variant& b);
bool operator>(const Variant& a, const Variant& b);
bool operator>=(const Variant& a, const Variant& b);

// Arithmetic by the rules in the comment at the top of this file.
Variant operator+(const Variant& a, const Variant& b);
Variant operator-(const Variant& a, const Variant& b);
Variant operator*(const Variant& a, const Variant& b);
Variant operator/(const Variant& a, const Variant& b);
Variant& operator+=(Variant& a, const Variant& b);
Variant& operator-=(Variant& a, const Variant& b);

// Negation in the value's own kind: Null and Empty stay as they are; an integer whose
// negation leaves its kind widens (Integer to Int64; Byte and Word give Integer); text is
// negated as a Double. Raises EVariantOverflowError for the lowest Int64 and
// EVariantInvalidOpError for Boolean, Error and arrays.
Variant operator-(const Variant& value);
