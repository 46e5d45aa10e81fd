// The filter row's expression per column: a plain value, "<> 5", "IN (1,2,3)",
// "LIKE abc OR = xyz", "= NULL"... parsed into at most two terms joined by AND or OR, with
// the operands converted to the column's kind of value.
#pragma once

#include <array>

#include "platform/rtl/variant.h"

// Operator codes; the filter row relies on these numbers.
enum TSTFilterOperatorEh : Byte {
  foNon = 0, foEqual = 1, foNotEqual = 2, foGreaterThan = 3, foLessThan = 4, foGreaterOrEqual = 5,
  foLessOrEqual = 6, foLike = 7, foNotLike = 8, foIn = 9, foNotIn = 10, foNull = 11, foNotNull = 12,
  foAND = 13, foOR = 14, foValue = 15
};

// The kinds of column value the operands are converted to.
enum TSTFilterValueKindEh : Byte { fvkOther = 0, fvkText = 1, fvkNumber = 2, fvkDateTime = 3 };

struct TSTFilterExpressionEh {
  Byte ValueKind = fvkOther;  // set by the caller
  Byte FirstOperator = foNon;
  Variant FirstOperand = Null();
  Byte Conjunction = foNon;  // foNon, foAND or foOR
  Byte SecondOperator = foNon;
  Variant SecondOperand = Null();
};

// The operators as the filter row shows them, by code.
extern const std::array<const char*, 16> FilterOperatorTexts;

// Clears both terms and the conjunction; ValueKind stays.
void ResetColumnFilterExpression(TSTFilterExpressionEh& expression);

// Fills expression from text. True only when a conjunction and a second term were parsed.
// Raises Exception with the error text followed by the whole trimmed text on a syntax
// error, and the conversion errors of numbers and dates as they come.
bool ParseColumnFilterText(const AnsiString& text, TSTFilterExpressionEh& expression);
