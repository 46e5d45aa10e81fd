// Value conversion between base data types, the common type of two operands, and the value
// comparison used by typed values, B-tree keys and expressions.
//
// Fixed rules worth knowing: floating-point text is parsed with "." as the decimal separator
// whatever the process's setting (currency text and every formatted output use the
// process's settings); a number that does not fit the narrower type it is converted to
// raises 30051 rather than becoming another number; a number converted to a date is taken
// as a day number, not a platform date-time.
#pragma once

#include <memory>

#include "dbengine/foundation/data_types.h"
#include "platform/rtl/types.h"

// The answer of a comparison. Nulls order before every value.
using TABSCompareResult = Byte;
inline constexpr TABSCompareResult crEqual = 0;
inline constexpr TABSCompareResult crLess = 1;       // left < right
inline constexpr TABSCompareResult crGreater = 2;    // left > right
inline constexpr TABSCompareResult crLeftNull = 3;   // only the left value is null
inline constexpr TABSCompareResult crRightNull = 4;  // only the right value is null
inline constexpr TABSCompareResult crBothNull = 5;

// Converts a value into a new block of the engine memory manager in the target type; the
// caller owns the block (free it with MemoryManager.FreeAndNillMem). source points at the
// value's bytes (for text: its characters); sourceSize is its byte count, or -1 when unknown
// (text is then read up to its terminator). A known size bounds every read: text stops at
// its first zero or at the size, whichever comes first, and a fixed-size value shorter than
// its type is an error. resultSize receives the block's size (text: characters plus
// terminator). The source is never changed.
// Raises 30051 "Cannot cast from 'S' to 'T'" when a supported conversion fails (unparsable
// text, a date component out of range, a number beyond 64 bits), 30052 with the same text
// when no rule converts the pair (sources 0, 18, 23, 24; targets 0, 19, 20, 23, 24, ...).
void* ConvertValue(const void* source, Integer sourceSize, TABSBaseDataType sourceType, Integer& resultSize,
                   TABSBaseDataType targetType);
// ConvertValue with the source size unknown.
void* ConvertValueUnsized(const void* source, TABSBaseDataType sourceType, TABSBaseDataType targetType);

// The type two operands are brought to: for arithmetic (forComparison false) or for a
// comparison (true). 0 when they cannot be combined. Not symmetric: WORD + SMALLINT is
// INTEGER but SMALLINT + WORD is WORD.
TABSBaseDataType GetCommonDataType(TABSBaseDataType left, TABSBaseDataType right, bool forComparison);
// The same over advanced types: the left type when the common base type is the left's base,
// else the right type when it is the right's, else the advanced type of the common base.
TABSAdvancedDataType GetCommonAdvancedDataType(TABSAdvancedDataType left, TABSAdvancedDataType right,
                                               bool forComparison);

// Compares two values. Nulls first (crBothNull, crLeftNull, crRightNull); values of equal
// types (other than MEMO and WIDEMEMO) compare in their type, others are converted to their
// common comparison type. length limits a text comparison to that many characters (-1: the
// whole text); neither text is read past its terminator. locale is accepted for the
// platform's signature; the engine's collation is pinned.
// Raises 30044 for types without a common type, 30140 "Value is Null" for a non-null side
// without bytes, 30045/30046 when the locale comparison fails, 30047 for a type without an
// order (0, 18, 24), and the conversion errors of ConvertValue.
TABSCompareResult CompareDataValues(const void* left, const void* right, TABSBaseDataType leftType,
                                    TABSBaseDataType rightType, bool leftIsNull, bool rightIsNull, Integer length,
                                    bool caseInsensitive, Cardinal locale);
// The same with the byte counts of both values known (-1: unknown), so that no read leaves
// them: a text without terminator, or a MEMO, ends at its size.
TABSCompareResult CompareDataValuesSized(const void* left, Integer leftSize, const void* right, Integer rightSize,
                                         TABSBaseDataType leftType, TABSBaseDataType rightType, bool leftIsNull,
                                         bool rightIsNull, Integer length, bool caseInsensitive, Cardinal locale);
// CompareDataValues as a sign: -1 for less or a null left, 1 for greater or a null right,
// 0 for equal or both null.
Integer CompareDataValuesSign(const void* left, const void* right, TABSBaseDataType leftType,
                              TABSBaseDataType rightType, bool leftIsNull, bool rightIsNull, Integer length,
                              bool caseInsensitive, Cardinal locale);

// Owns a block of the engine memory manager and frees it on every way out.
struct ABSBlockDeleter {
  void operator()(void* p) const;
};
using ABSBlockPtr = std::unique_ptr<void, ABSBlockDeleter>;
