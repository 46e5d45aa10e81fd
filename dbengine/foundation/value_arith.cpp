// TABSVariant's arithmetic: Add, Multiply, Divide and Negate.
#include "dbengine/foundation/value_arith.h"

#include <cmath>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/typed_value.h"

namespace {

const char* OperatorText(char op) { return op == '+' ? "+" : op == '-' ? "-" : op == '*' ? "*" : "/"; }

[[noreturn]] void RaiseNotNumeric(char op) {
  const Integer code = op == '+' || op == '-' ? 30124 : op == '*' ? 30126 : 30127;
  throw EABSException(code, "Not numeric argument in numeric operator '%s'", {OperatorText(op)});
}

template <std::integral T>
T IntegerOp(T a, T b, char op) {
  switch (op) {
    case '+': return WrapAdd(a, b);
    case '*': return WrapMultiply(a, b);
    default: return DivideTruncated(a, b);
  }
}

// The integer types' operation. A result the type cannot hold raises 30125 where the plain
// width arithmetic would wrap (INTEGER 2147483647 + 1 would be -2147483648, SMALLINT 300 *
// 300 would be 24464, SHORTINT -128 / -1 would be -128): a wrapped number is a plausible
// answer that is simply wrong.
template <std::integral T>
T NumberOp(T a, T b, char op) {
  return op == '/' ? CheckedDivide(a, b) : CheckedOp(a, b, op);
}

// The floating operation with the faults the platform reports: a zero divisor, and a
// result that overflows or is not a number while the operands are finite numbers.
template <std::floating_point F>
F FloatOp(F a, F b, char op) {
  F r;
  if (op == '/') {
    if (b == 0) {
      if (a == 0 || std::isnan(a)) throw EInvalidOp(rtlmsg::SInvalidOp);
      throw EZeroDivide(rtlmsg::SZeroDivide);
    }
    r = a / b;
  } else {
    r = op == '+' ? a + b : op == '-' ? a - b : a * b;
  }
  if (std::isinf(r) && std::isfinite(a) && std::isfinite(b)) throw EOverflow(rtlmsg::SOverflow);
  if (std::isnan(r) && !std::isnan(a) && !std::isnan(b)) throw EInvalidOp(rtlmsg::SInvalidOp);
  return r;
}

}  // namespace

void RaiseIntegerOverflow(const char* op) {
  throw EABSException(30125, "Integer overflow in numeric operator '%s'", {op});
}

void TABSVariant::Combine(const TABSVariant& other, char op) {
  if (op == '+' && (IsNull() || other.IsNull())) {
    // Text absorbs a null operand; any other null makes the sum null.
    if (other.IsNull()) {
      if (!IsString()) SetNull();
    } else if (IsString()) {
      Assign(other, true);
    }
    return;
  }
  if (IsNull() || other.IsNull()) {
    SetNull();
    return;
  }
  const TABSBaseDataType t = GetCommonDataType(DataType, other.DataType, false);
  // A difference is a number's: text, dates and the rest keep the sum of a negation.
  if (op == '-' && !IsNumericDataType(t)) RaiseNotNumeric(op);
  CastTo(t);
  switch (t) {
    case btChar:
    case btString:
      if (op != '+') RaiseNotNumeric(op);
      SetAsString(GetAsString() + other.GetAsString());
      break;
    case btWideChar:
    case btWideString:
      if (op != '+') RaiseNotNumeric(op);
      SetAsWideString(GetAsWideString() + other.GetAsWideString());
      break;
    case btShortInt: SetAsShortInt(NumberOp(GetAsShortInt(), other.GetAsShortInt(), op)); break;
    case btSmallInt: SetAsSmallInt(NumberOp(GetAsSmallInt(), other.GetAsSmallInt(), op)); break;
    case btInteger: SetAsInteger(NumberOp(GetAsInteger(), other.GetAsInteger(), op)); break;
    case btLargeInt: SetAsLargeInt(NumberOp(GetAsLargeInt(), other.GetAsLargeInt(), op)); break;
    case btByte: SetAsByte(NumberOp(GetAsByte(), other.GetAsByte(), op)); break;
    case btWord: SetAsWord(NumberOp(GetAsWord(), other.GetAsWord(), op)); break;
    case btCardinal: SetAsCardinal(NumberOp(GetAsCardinal(), other.GetAsCardinal(), op)); break;
    case btSingle: SetAsSingle(FloatOp(GetAsSingle(), other.GetAsSingle(), op)); break;
    case btFloat: SetAsDouble(FloatOp(GetAsDouble(), other.GetAsDouble(), op)); break;
    case btExtended: SetAsExtended(FloatOp(GetAsExtended(), other.GetAsExtended(), op)); break;
    case btCurrency: SetAsCurrency(FloatOp(GetAsCurrency(), other.GetAsCurrency(), op)); break;
    case btDate: SetAsDateNumber(IntegerOp(GetAsDateNumber(), other.GetAsDateNumber(), op)); break;
    case btTime: SetAsTimeNumber(IntegerOp(GetAsTimeNumber(), other.GetAsTimeNumber(), op)); break;
    case btDateTime: {
      const TABSTimeStamp a = GetAsTimeStamp(), b = other.GetAsTimeStamp();
      TABSTimeStamp r{IntegerOp(a.Date, b.Date, op), IntegerOp(a.Time, b.Time, op)};
      if (r.Time > ABSMSecsPerDay - 1) {
        r.Date = WrapAdd(r.Date, r.Time / ABSMSecsPerDay);
        r.Time %= ABSMSecsPerDay;
      }
      SetAsTimeStamp(r);
      break;
    }
    case btLogical: SetAsBoolean(GetAsBoolean() || other.GetAsBoolean()); break;
    default: RaiseNotNumeric(op);
  }
}

void TABSVariant::Add(const TABSVariant& other) { Combine(other, '+'); }

void TABSVariant::Subtract(const TABSVariant& other) { Combine(other, '-'); }

void TABSVariant::Multiply(const TABSVariant& other) { Combine(other, '*'); }

void TABSVariant::Divide(const TABSVariant& other) {
  try {
    Combine(other, '/');
  } catch (const EABSException&) {
    throw;
  } catch (const Exception& e) {
    throw EABSException(30128, "Division error: %s", {e.Message});
  }
}

void TABSVariant::Negate() {
  if (IsNull()) return;
  // The negation of a type's smallest value has no place in the type: the platform's
  // overflow error for the 32- and 64-bit types, and 30125 for the narrower ones rather than
  // wrapping back to itself (-(-128) is not -128).
  auto negateSigned = [](auto v) {
    if (v == std::numeric_limits<decltype(v)>::min()) {
      if constexpr (sizeof(v) >= 4) throw EIntOverflow(rtlmsg::SIntOverflow);
      RaiseIntegerOverflow("-");
    }
    return static_cast<decltype(v)>(-v);
  };
  switch (DataType) {
    case btShortInt: SetAsShortInt(negateSigned(GetAsShortInt())); break;
    case btSmallInt: SetAsSmallInt(negateSigned(GetAsSmallInt())); break;
    case btInteger: SetAsInteger(negateSigned(GetAsInteger())); break;
    case btDate: SetAsDateNumber(negateSigned(GetAsDateNumber())); break;
    case btLargeInt: SetAsLargeInt(negateSigned(GetAsLargeInt())); break;
    // A BYTE or WORD negates in the signed type that holds every negated value: within its
    // own width -5 would read as 251 or 65531.
    case btByte: {
      const SmallInt v = GetAsByte();
      Clear(btSmallInt);
      SetAsSmallInt(static_cast<SmallInt>(-v));
      break;
    }
    case btWord: {
      const Integer v = GetAsWord();
      Clear(btInteger);
      SetAsInteger(-v);
      break;
    }
    case btCardinal:
      if (GetAsCardinal() != 0) throw EIntOverflow(rtlmsg::SIntOverflow);
      break;
    case btSingle: SetAsSingle(-GetAsSingle()); break;
    case btFloat: SetAsDouble(-GetAsDouble()); break;
    case btExtended: SetAsExtended(-GetAsExtended()); break;
    case btCurrency: SetAsCurrency(-GetAsCurrency()); break;
    case btLogical: SetAsBoolean(!GetAsBoolean()); break;
    default:
      throw EABSException(30123, "Cannot invert value with not numeric type '%s'", {GetBaseDataTypeName(DataType)});
  }
}
