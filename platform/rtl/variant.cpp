#include "platform/rtl/variant.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "platform/rtl/codepage.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/consts.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numconv.h"

struct Variant::ArrayData {
  Integer Low = 0;                  // lower bound of the one dimension
  TVarType ElementType = varVariant;  // simple kind every element has, or varVariant
  std::vector<Variant> Items;       // elements from the lower bound on
};

Variant::ArrayBox::ArrayBox(std::unique_ptr<ArrayData> data) : data_(std::move(data)) {}
Variant::ArrayBox::ArrayBox(const ArrayBox& other) : data_(std::make_unique<ArrayData>(*other.data_)) {}
Variant::ArrayBox::ArrayBox(ArrayBox&& other) noexcept = default;
Variant::ArrayBox& Variant::ArrayBox::operator=(const ArrayBox& other) {
  if (this != &other) data_ = std::make_unique<ArrayData>(*other.data_);
  return *this;
}
Variant::ArrayBox& Variant::ArrayBox::operator=(ArrayBox&& other) noexcept = default;
Variant::ArrayBox::~ArrayBox() = default;

namespace {

constexpr Int64 kInt64Max = std::numeric_limits<Int64>::max();
constexpr Int64 kInt64Min = std::numeric_limits<Int64>::min();

bool IsIntegerKind(TVarType t) {
  switch (t) {
    case varSmallint: case varInteger: case varShortInt: case varByte:
    case varWord: case varLongWord: case varInt64:
      return true;
    default:
      return false;
  }
}
bool IsRealKind(TVarType t) { return t == varSingle || t == varDouble || t == varDate; }
bool IsTextKind(TVarType t) { return t == varString || t == varOleStr; }

// The range each integer kind holds.
struct IntRange {
  Int64 Low;
  Int64 High;
};
IntRange RangeOf(TVarType t) {
  switch (t) {
    case varSmallint: return {-32768, 32767};
    case varInteger: return {std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max()};
    case varShortInt: return {-128, 127};
    case varByte: return {0, 255};
    case varWord: return {0, 65535};
    case varLongWord: return {0, std::numeric_limits<LongWord>::max()};
    default: return {kInt64Min, kInt64Max};
  }
}

[[noreturn]] void RaiseCast(TVarType from, TVarType to) {
  // Filled in place rather than through Format: the names are fixed words, and the message
  // must not depend on the formatter being able to run.
  AnsiString message = rtlmsg::SVarTypeCouldNotConvert;
  for (const AnsiString& name : {VarTypeAsText(from), VarTypeAsText(to)}) {
    const auto at = message.find("%s");
    message.replace(at, 2, name);
  }
  throw EVariantTypeCastError(message);
}
[[noreturn]] void RaiseOverflow() { throw EVariantOverflowError(rtlmsg::SVarOverflow); }
[[noreturn]] void RaiseInvalidOp() { throw EVariantInvalidOpError(rtlmsg::SInvalidVarOp); }

// Rounds half to even (the floating-point unit's default mode, which conversions follow) and
// checks the result against [low, high]; NaN and infinities never fit.
Int64 RoundToRange(long double x, Int64 low, Int64 high) {
  if (!std::isfinite(x)) RaiseOverflow();
  long double r = std::nearbyintl(x);
  // Both bounds are exact in long double (64-bit mantissa).
  if (r < static_cast<long double>(low) || r > static_cast<long double>(high)) RaiseOverflow();
  return static_cast<Int64>(r);
}

// Currency amount (× 10000) to whole units, half to even.
Int64 RoundCurrency(Int64 raw) {
  Int64 q = raw / Currency::Scale;
  Int64 r = raw % Currency::Scale;  // same sign as raw
  Int64 twice = 2 * (r < 0 ? -r : r);
  if (twice > Currency::Scale || (twice == Currency::Scale && (q % 2) != 0)) q += (raw < 0 ? -1 : 1);
  return q;
}

// "True"/"False" in any letter case: the platform's Boolean texts.
bool SameAscii(const AnsiString& s, const char* word) {
  size_t i = 0;
  for (; word[i] != 0; ++i) {
    if (i >= s.size()) return false;
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    char w = word[i];
    if (w >= 'A' && w <= 'Z') w = static_cast<char>(w - 'A' + 'a');
    if (c != w) return false;
  }
  return i == s.size();
}
bool TryBooleanText(const AnsiString& s, bool& value) {
  if (SameAscii(s, "True")) {
    value = true;
    return true;
  }
  if (SameAscii(s, "False")) {
    value = false;
    return true;
  }
  return false;
}

}  // namespace

// The conversions, comparisons and array routines; a friend of Variant.
struct VariantImpl {
  static const Int64& Ordinal(const Variant& v) { return std::get<Int64>(v.value_); }
  static double Real(const Variant& v) { return std::get<double>(v.value_); }
  static const AnsiString& Text(const Variant& v) { return std::get<AnsiString>(v.value_); }
  static const WideString& Wide(const Variant& v) { return std::get<WideString>(v.value_); }
  static const Variant::ArrayData& Array(const Variant& v) { return *std::get<Variant::ArrayBox>(v.value_); }
  static Variant::ArrayData& Array(Variant& v) { return *std::get<Variant::ArrayBox>(v.value_); }

  static Variant Make(TVarType type, Int64 ordinal) { return Variant(type, ordinal); }
  static Variant Make(TVarType type, double real) { return Variant(type, real); }

  // 8-bit text of any text kind (others are not asked).
  static AnsiString AnsiOf(const Variant& v) { return v.type_ == varOleStr ? WideToAnsi(Wide(v)) : Text(v); }

  static Int64 ToInt64(const Variant& v, TVarType target) {
    IntRange range = RangeOf(target);
    Int64 value = 0;
    switch (v.type_) {
      case varEmpty: return 0;
      case varBoolean: return Ordinal(v) != 0 ? -1 : 0;
      case varCurrency: value = RoundCurrency(Ordinal(v)); break;
      case varSingle: case varDouble: case varDate: return RoundToRange(Real(v), range.Low, range.High);
      case varString: case varOleStr: {
        AnsiString s = AnsiOf(v);
        Extended e = 0;
        bool b = false;
        if (TryStrToInt64(s, value)) break;
        if (TryStrToFloat(s, e)) return RoundToRange(e, range.Low, range.High);
        if (TryBooleanText(s, b)) return b ? -1 : 0;
        RaiseCast(v.type_, target);
      }
      default:
        if (!IsIntegerKind(v.type_)) RaiseCast(v.type_, target);
        value = Ordinal(v);
    }
    if (value < range.Low || value > range.High) RaiseOverflow();
    return value;
  }

  static long double ToReal(const Variant& v, TVarType target) {
    switch (v.type_) {
      case varEmpty: return 0;
      case varBoolean: return Ordinal(v) != 0 ? -1 : 0;
      case varCurrency: return static_cast<long double>(Ordinal(v)) / Currency::Scale;
      case varSingle: case varDouble: case varDate: return Real(v);
      case varString: case varOleStr: {
        AnsiString s = AnsiOf(v);
        Extended e = 0;
        bool b = false;
        if (TryStrToFloat(s, e)) return e;
        if (TryBooleanText(s, b)) return b ? -1 : 0;
        RaiseCast(v.type_, target);
      }
      default:
        if (!IsIntegerKind(v.type_)) RaiseCast(v.type_, target);
        return static_cast<long double>(Ordinal(v));
    }
  }

  static double ToDouble(const Variant& v, TVarType target) {
    long double x = ToReal(v, target);
    if (std::isfinite(x) && std::fabs(x) > static_cast<long double>(DBL_MAX)) RaiseOverflow();
    return static_cast<double>(x);
  }

  static Currency ToCurrency(const Variant& v) {
    constexpr Int64 kMaxUnits = kInt64Max / Currency::Scale;
    switch (v.type_) {
      case varEmpty: return Currency{};
      case varCurrency: return Currency::FromRaw(Ordinal(v));
      case varBoolean: return Currency::FromRaw(Ordinal(v) != 0 ? -Currency::Scale : 0);
      case varSingle: case varDouble: case varDate:
        return Currency::FromRaw(RoundToRange(static_cast<long double>(Real(v)) * Currency::Scale, kInt64Min, kInt64Max));
      case varString: case varOleStr: {
        AnsiString s = AnsiOf(v);
        Currency c;
        bool b = false;
        if (TryStrToCurr(s, c)) return c;
        if (TryBooleanText(s, b)) return Currency::FromRaw(b ? -Currency::Scale : 0);
        RaiseCast(v.type_, varCurrency);
      }
      default: {
        if (!IsIntegerKind(v.type_)) RaiseCast(v.type_, varCurrency);
        Int64 units = Ordinal(v);
        if (units > kMaxUnits || units < -kMaxUnits) RaiseOverflow();
        return Currency::FromRaw(units * Currency::Scale);
      }
    }
  }

  static bool ToBoolean(const Variant& v) {
    switch (v.type_) {
      case varEmpty: return false;
      case varBoolean: case varCurrency: return Ordinal(v) != 0;
      case varSingle: case varDouble: case varDate: return Real(v) != 0;
      case varString: case varOleStr: {
        AnsiString s = AnsiOf(v);
        bool b = false;
        Extended e = 0;
        if (TryBooleanText(s, b)) return b;
        if (TryStrToFloat(s, e)) return e != 0;
        RaiseCast(v.type_, varBoolean);
      }
      default:
        if (!IsIntegerKind(v.type_)) RaiseCast(v.type_, varBoolean);
        return Ordinal(v) != 0;
    }
  }

  static TDateTime ToDate(const Variant& v) {
    if (v.type_ == varDate) return Real(v);
    if (IsTextKind(v.type_)) {
      TDateTime d = 0;
      if (TryStrToDateTime(AnsiOf(v), d)) return d;
      RaiseCast(v.type_, varDate);
    }
    return ToDouble(v, varDate);
  }

  static AnsiString ToAnsi(const Variant& v, TVarType target) {
    switch (v.type_) {
      case varEmpty: return AnsiString();
      case varString: return Text(v);
      case varOleStr: return WideToAnsi(Wide(v));
      case varBoolean: return Ordinal(v) != 0 ? "True" : "False";
      case varCurrency: return CurrToStr(Currency::FromRaw(Ordinal(v)));
      case varSingle: case varDouble: return FloatToStr(static_cast<Extended>(Real(v)));
      case varDate: return DateTimeToStr(Real(v));
      default:
        if (!IsIntegerKind(v.type_)) RaiseCast(v.type_, target);
        return IntToStr(Ordinal(v));
    }
  }

  static WideString ToWide(const Variant& v) {
    if (v.type_ == varOleStr) return Wide(v);
    return AnsiToWide(ToAnsi(v, varOleStr));
  }

  // The value of a fresh element of an array of the given kind.
  static Variant ZeroOf(TVarType t) {
    switch (t) {
      case varVariant: return Variant();
      case varSingle: case varDouble: case varDate: return Variant(t, 0.0);
      case varString: return Variant(AnsiString());
      case varOleStr: return Variant(WideString());
      default: return Variant(t, Int64{0});
    }
  }

  static bool CanBeElement(TVarType t) {
    return t == varVariant || IsIntegerKind(t) || IsRealKind(t) || IsTextKind(t) || t == varCurrency ||
           t == varBoolean || t == varError;
  }

  static Variant Convert(const Variant& v, TVarType t) {
    if (v.type_ == t) return v;
    if (t == varEmpty) return Variant();
    if (t == varNull) return Null();
    if (IsIntegerKind(t)) return Variant(t, ToInt64(v, t));
    switch (t) {
      case varSingle: {
        double d = ToDouble(v, t);
        if (std::isfinite(d) && std::fabs(d) > FLT_MAX) RaiseOverflow();
        return Variant(t, static_cast<double>(static_cast<float>(d)));
      }
      case varDouble: return Variant(t, ToDouble(v, t));
      case varDate: return Variant(t, ToDate(v));
      case varCurrency: return Variant(ToCurrency(v));
      case varBoolean: return Variant(ToBoolean(v));
      case varString: return Variant(ToAnsi(v, t));
      case varOleStr: return Variant(ToWide(v));
      default: RaiseCast(v.type_, t);
    }
  }

  static Variant CreateArray(Integer low, Integer high, TVarType elementType) {
    Int64 count = static_cast<Int64>(high) - low + 1;
    if (count < 0 || !CanBeElement(elementType)) throw EVariantArrayCreateError(rtlmsg::SVarArrayCreate);
    auto data = std::make_unique<Variant::ArrayData>();
    data->Low = low;
    data->ElementType = elementType;
    data->Items.assign(static_cast<size_t>(count), ZeroOf(elementType));
    Variant result;
    result.type_ = static_cast<TVarType>(varArray | elementType);
    result.value_ = Variant::ArrayBox(std::move(data));
    return result;
  }

  static void CheckArray(const Variant& v) {
    if (!VarIsArray(v)) throw EVariantNotAnArrayError(rtlmsg::SVarNotArray);
  }
  static void CheckDim(Integer dim) {
    if (dim != 1) throw EVariantBadIndexError(rtlmsg::SVarArrayBounds);
  }
  // Position of an index in Items, raising when it is outside the bounds.
  static size_t Slot(const Variant::ArrayData& a, Integer index) {
    Int64 slot = static_cast<Int64>(index) - a.Low;
    if (slot < 0 || slot >= static_cast<Int64>(a.Items.size())) throw EVariantBadIndexError(rtlmsg::SVarArrayBounds);
    return static_cast<size_t>(slot);
  }

  // The result of comparing two values; Unordered also stands for "not equal" where only
  // equality is asked (arrays, NaN).
  enum class Order { Less, Equal, Greater, Unordered };

  template <typename T>
  static Order OrderOf(const T& a, const T& b) {
    if (a < b) return Order::Less;
    if (b < a) return Order::Greater;
    if (a == b) return Order::Equal;
    return Order::Unordered;
  }
  static Order OrderOfSign(int c) { return c < 0 ? Order::Less : (c > 0 ? Order::Greater : Order::Equal); }

  static Order CompareArrays(const Variant& a, const Variant& b) {
    const auto& x = Array(a);
    const auto& y = Array(b);
    if (x.Low != y.Low || x.Items.size() != y.Items.size()) return Order::Unordered;
    for (size_t i = 0; i < x.Items.size(); ++i) {
      if (!(x.Items[i] == y.Items[i])) return Order::Unordered;
    }
    return Order::Equal;
  }

  // Text against an integer kind: integers when the text is one, else as floats.
  static Order CompareTextWithInteger(const Variant& text, const Variant& number, bool textFirst) {
    Int64 n = ToInt64(number, varInt64);
    Int64 t = 0;
    Order o;
    if (TryStrToInt64(AnsiOf(text), t))
      o = OrderOf(t, n);
    else
      o = OrderOf(ToReal(text, varDouble), static_cast<long double>(n));
    if (textFirst || o == Order::Equal || o == Order::Unordered) return o;
    return o == Order::Less ? Order::Greater : Order::Less;
  }

  static Order Compare(const Variant& a, const Variant& b, bool equalityOnly) {
    TVarType ta = a.type_, tb = b.type_;
    if (ta == varNull || tb == varNull) {
      if (ta == tb) return Order::Equal;
      return ta == varNull ? Order::Less : Order::Greater;
    }
    if (VarIsArray(a) || VarIsArray(b)) {
      if (!equalityOnly || !VarIsArray(a) || !VarIsArray(b)) RaiseInvalidOp();
      return CompareArrays(a, b);
    }
    if (ta == varError || tb == varError) RaiseInvalidOp();
    bool textA = IsTextKind(ta) || ta == varEmpty;
    bool textB = IsTextKind(tb) || tb == varEmpty;
    if (textA && textB) {
      if (ta == varEmpty && tb == varEmpty) return Order::Equal;
      if (ta == varOleStr || tb == varOleStr) return OrderOfSign(WideCompareStr(ToWide(a), ToWide(b)));
      return OrderOfSign(AnsiCompareStr(ToAnsi(a, varString), ToAnsi(b, varString)));
    }
    if (ta == varDate || tb == varDate) return OrderOf(ToDate(a), ToDate(b));
    if (ta == varSingle || ta == varDouble || tb == varSingle || tb == varDouble)
      return OrderOf(ToReal(a, varDouble), ToReal(b, varDouble));
    if (ta == varCurrency || tb == varCurrency) return OrderOf(ToCurrency(a).Value, ToCurrency(b).Value);
    if (ta == varBoolean && tb == varBoolean) return OrderOf(Ordinal(a) != 0, Ordinal(b) != 0);
    // Integers, Boolean and Empty, with text on at most one side.
    if (IsTextKind(ta)) return CompareTextWithInteger(a, b, true);
    if (IsTextKind(tb)) return CompareTextWithInteger(b, a, false);
    return OrderOf(ToInt64(a, varInt64), ToInt64(b, varInt64));
  }

  enum class Op { Add, Sub, Mul, Div };

  static long double Apply(Op op, long double x, long double y) {
    switch (op) {
      case Op::Add: return x + y;
      case Op::Sub: return x - y;
      case Op::Mul: return x * y;
      default: return x / y;
    }
  }

  // A floating result as a double, raising where the processor would trap: an overflow or
  // an invalid operation that the operands themselves did not bring.
  static double FloatResult(long double r, long double x, long double y) {
    if (std::isnan(r) && !std::isnan(x) && !std::isnan(y)) throw EInvalidOp(rtlmsg::SInvalidOp);
    if (std::isfinite(x) && std::isfinite(y) && !(std::fabs(r) <= static_cast<long double>(DBL_MAX)))
      if (!std::isnan(r)) throw EOverflow(rtlmsg::SOverflow);
    return static_cast<double>(r);
  }

  // n in kind when it fits, else in the first of Integer and Int64 that holds it.
  static Variant FitInteger(TVarType kind, Int64 n) {
    for (TVarType k : {kind, varInteger}) {
      const IntRange r = RangeOf(k);
      if (n >= r.Low && n <= r.High) return Variant(k, n);
    }
    return Variant(varInt64, n);
  }

  // Currency product of two amounts × 10000, rounded half to even to four decimals.
  static Int64 CurrencyProduct(Int64 x, Int64 y) {
    const __int128 p = static_cast<__int128>(x) * y;
    __int128 q = p / Currency::Scale;
    const __int128 rem = p % Currency::Scale;
    const __int128 twice = 2 * (rem < 0 ? -rem : rem);
    if (twice > Currency::Scale || (twice == Currency::Scale && q % 2 != 0)) q += p < 0 ? -1 : 1;
    if (q > kInt64Max || q < kInt64Min) RaiseOverflow();
    return static_cast<Int64>(q);
  }

  static Int64 IntegerResult(Op op, Int64 x, Int64 y) {
    Int64 r = 0;
    bool overflow;
    switch (op) {
      case Op::Add: overflow = __builtin_add_overflow(x, y, &r); break;
      case Op::Sub: overflow = __builtin_sub_overflow(x, y, &r); break;
      default: overflow = __builtin_mul_overflow(x, y, &r); break;
    }
    if (overflow) RaiseOverflow();
    return r;
  }

  static Variant Arith(const Variant& a, const Variant& b, Op op) {
    const TVarType ta = a.type_, tb = b.type_;
    if (VarIsArray(a) || VarIsArray(b) || ta == varError || tb == varError) RaiseInvalidOp();
    if (ta == varNull || tb == varNull) return Null();
    if (ta == varEmpty && tb == varEmpty) return Variant();
    const bool textA = IsTextKind(ta) || ta == varEmpty, textB = IsTextKind(tb) || tb == varEmpty;
    if (op == Op::Add && textA && textB) {
      if (ta == varOleStr || tb == varOleStr) return Variant(ToWide(a) + ToWide(b));
      return Variant(ToAnsi(a, varString) + ToAnsi(b, varString));
    }
    // From here text takes part as a Double and Empty as the Integer 0.
    const auto kindOf = [](TVarType t) { return IsTextKind(t) ? varDouble : t == varEmpty ? varInteger : t; };
    const TVarType ka = kindOf(ta), kb = kindOf(tb);
    if (op == Op::Div || ka == varDate || kb == varDate || IsRealKind(ka) || IsRealKind(kb)) {
      const long double x = ToReal(a, varDouble), y = ToReal(b, varDouble);
      if (op == Op::Div && y == 0) {
        if (x == 0 || std::isnan(x)) throw EInvalidOp(rtlmsg::SInvalidOp);
        throw EZeroDivide(rtlmsg::SZeroDivide);
      }
      const double r = FloatResult(Apply(op, x, y), x, y);
      const bool date = (ka == varDate || kb == varDate) &&
                        (op == Op::Add || (op == Op::Sub && ka == varDate && kb != varDate));
      return Variant(date ? varDate : varDouble, r);
    }
    if (ka == varCurrency || kb == varCurrency) {
      const Int64 x = ToCurrency(a).Value, y = ToCurrency(b).Value;
      if (op == Op::Mul) return Variant(Currency::FromRaw(CurrencyProduct(x, y)));
      return Variant(Currency::FromRaw(IntegerResult(op, x, y)));
    }
    const Int64 r = IntegerResult(op, ToInt64(a, varInt64), ToInt64(b, varInt64));
    TVarType kind = varInteger;
    if (ka == kb && ka != varBoolean)
      kind = ka;
    else if (ka == varInt64 || kb == varInt64 || ka == varLongWord || kb == varLongWord)
      kind = varInt64;
    return FitInteger(kind, r);
  }

  static Variant Negate(const Variant& v) {
    switch (v.type_) {
      case varEmpty: case varNull: return v;
      case varSingle: case varDouble: case varDate: return Variant(v.type_, -Real(v));
      case varCurrency:
        if (Ordinal(v) == kInt64Min) RaiseOverflow();
        return Variant(varCurrency, -Ordinal(v));
      case varString: case varOleStr: return Variant(varDouble, -ToDouble(v, varDouble));
      case varInt64: case varLongWord:
        if (Ordinal(v) == kInt64Min) RaiseOverflow();
        return Variant(varInt64, -Ordinal(v));
      default: {
        if (!IsIntegerKind(v.type_)) RaiseInvalidOp();
        // The narrower kinds: the result is an Integer unless it leaves Integer's range.
        Int64 n = -Ordinal(v);
        if (v.type_ == varSmallint || v.type_ == varShortInt) {
          IntRange r = RangeOf(v.type_);
          if (n >= r.Low && n <= r.High) return Variant(v.type_, n);
        }
        IntRange r = RangeOf(varInteger);
        return Variant(n >= r.Low && n <= r.High ? varInteger : varInt64, n);
      }
    }
  }
};

Variant::Variant(bool value) : type_(varBoolean), value_(Int64{value ? 1 : 0}) {}
Variant::Variant(char value) : type_(varString), value_(AnsiString(1, value)) {}
Variant::Variant(char16_t value) : type_(varOleStr), value_(WideString(1, value)) {}
Variant::Variant(signed char value) : type_(varShortInt), value_(Int64{value}) {}
Variant::Variant(unsigned char value) : type_(varByte), value_(Int64{value}) {}
Variant::Variant(short value) : type_(varSmallint), value_(Int64{value}) {}
Variant::Variant(unsigned short value) : type_(varWord), value_(Int64{value}) {}
Variant::Variant(int value) : type_(varInteger), value_(Int64{value}) {}
Variant::Variant(unsigned int value) : type_(varLongWord), value_(Int64{value}) {}
Variant::Variant(long value) : type_(varInt64), value_(Int64{value}) {}
Variant::Variant(long long value) : type_(varInt64), value_(static_cast<Int64>(value)) {}
Variant::Variant(float value) : type_(varSingle), value_(static_cast<double>(value)) {}
Variant::Variant(double value) : type_(varDouble), value_(value) {}
Variant::Variant(long double value) : type_(varDouble), value_(static_cast<double>(value)) {}
Variant::Variant(Currency value) : type_(varCurrency), value_(value.Value) {}
Variant::Variant(AnsiString value) : type_(varString), value_(std::move(value)) {}
Variant::Variant(const char* value) : type_(varString), value_(AnsiString(value ? value : "")) {}
Variant::Variant(WideString value) : type_(varOleStr), value_(std::move(value)) {}
Variant::Variant(const char16_t* value) : type_(varOleStr), value_(WideString(value ? value : u"")) {}

Variant::Variant(Variant&& other) noexcept : type_(other.type_), value_(std::move(other.value_)) {
  other.type_ = varEmpty;
  other.value_ = Int64{0};
}

Variant& Variant::operator=(Variant&& other) noexcept {
  if (this != &other) {
    type_ = other.type_;
    value_ = std::move(other.value_);
    other.type_ = varEmpty;
    other.value_ = Int64{0};
  }
  return *this;
}

Integer Variant::AsInteger() const { return static_cast<Integer>(VariantImpl::ToInt64(*this, varInteger)); }
Int64 Variant::AsInt64() const { return VariantImpl::ToInt64(*this, varInt64); }
SmallInt Variant::AsSmallint() const { return static_cast<SmallInt>(VariantImpl::ToInt64(*this, varSmallint)); }
ShortInt Variant::AsShortInt() const { return static_cast<ShortInt>(VariantImpl::ToInt64(*this, varShortInt)); }
Byte Variant::AsByte() const { return static_cast<Byte>(VariantImpl::ToInt64(*this, varByte)); }
Word Variant::AsWord() const { return static_cast<Word>(VariantImpl::ToInt64(*this, varWord)); }
LongWord Variant::AsLongWord() const { return static_cast<LongWord>(VariantImpl::ToInt64(*this, varLongWord)); }
Single Variant::AsSingle() const { return static_cast<Single>(VariantImpl::Real(VariantImpl::Convert(*this, varSingle))); }
Double Variant::AsDouble() const { return VariantImpl::ToDouble(*this, varDouble); }
Currency Variant::AsCurrency() const { return VariantImpl::ToCurrency(*this); }
TDateTime Variant::AsDateTime() const { return VariantImpl::ToDate(*this); }
bool Variant::AsBoolean() const { return VariantImpl::ToBoolean(*this); }
AnsiString Variant::AsString() const { return VariantImpl::ToAnsi(*this, varString); }
WideString Variant::AsWideString() const { return VariantImpl::ToWide(*this); }

Integer Variant::AsError() const {
  if (type_ != varError) RaiseCast(type_, varError);
  return static_cast<Integer>(VariantImpl::Ordinal(*this));
}

const Variant& Variant::operator[](Integer index) const {
  VariantImpl::CheckArray(*this);
  const ArrayData& a = VariantImpl::Array(*this);
  return a.Items[VariantImpl::Slot(a, index)];
}

void Variant::PutElement(Integer index, const Variant& value) {
  VariantImpl::CheckArray(*this);
  ArrayData& a = VariantImpl::Array(*this);
  size_t slot = VariantImpl::Slot(a, index);
  // Converted before storing, so that a failed conversion leaves the element as it was;
  // a copy also keeps an array that is stored into itself intact.
  Variant stored = a.ElementType == varVariant ? value : VariantImpl::Convert(value, a.ElementType);
  a.Items[slot] = std::move(stored);
}

Variant Null() { return VariantImpl::Make(varNull, Int64{0}); }
Variant Unassigned() { return Variant(); }
Variant VarFromDateTime(TDateTime value) { return VariantImpl::Make(varDate, value); }
Variant VarAsError(Integer code) { return VariantImpl::Make(varError, Int64{code}); }

TVarType VarType(const Variant& value) { return value.VarType(); }
bool VarIsNull(const Variant& value) { return value.VarType() == varNull; }
bool VarIsEmpty(const Variant& value) { return value.VarType() == varEmpty; }
bool VarIsClear(const Variant& value) { return value.VarType() == varEmpty; }
bool VarIsArray(const Variant& value) { return (value.VarType() & varArray) != 0; }
bool VarIsStr(const Variant& value) { return IsTextKind(value.VarType()); }
bool VarIsOrdinal(const Variant& value) {
  return IsIntegerKind(value.VarType()) || value.VarType() == varBoolean;
}
bool VarIsFloat(const Variant& value) {
  TVarType t = value.VarType();
  return t == varSingle || t == varDouble || t == varCurrency;
}
bool VarIsNumeric(const Variant& value) { return VarIsOrdinal(value) || VarIsFloat(value); }

AnsiString VarTypeAsText(TVarType type) {
  static const char* const kNames[] = {"Empty",   "Null",    "Smallint", "Integer",  "Single",  "Double",
                                       "Currency", "Date",   "OleStr",   "Dispatch", "Error",   "Boolean",
                                       "Variant", "Unknown", "Decimal",  nullptr,    "ShortInt", "Byte",
                                       "Word",    "LongWord", "Int64"};
  TVarType simple = type & varTypeMask;
  AnsiString name;
  if (simple < std::size(kNames) && kNames[simple] != nullptr) {
    name = kNames[simple];
  } else if (simple == varString) {
    name = "String";
  } else {
    static const char kHex[] = "0123456789ABCDEF";
    name = "$";
    for (int shift = 12; shift >= 0; shift -= 4) name += kHex[(simple >> shift) & 0xF];
  }
  return (type & varArray) != 0 ? "Array " + name : name;
}

AnsiString VarToStr(const Variant& value) { return VarIsNull(value) ? AnsiString() : value.AsString(); }
WideString VarToWideStr(const Variant& value) { return VarIsNull(value) ? WideString() : value.AsWideString(); }
AnsiString VarToStrDef(const Variant& value, const AnsiString& def) {
  return VarIsNull(value) ? def : value.AsString();
}
TDateTime VarToDateTime(const Variant& value) { return value.AsDateTime(); }
Variant VarAsType(const Variant& value, TVarType type) { return VariantImpl::Convert(value, type); }

Variant VarArrayOf(std::initializer_list<Variant> values) {
  Variant result = VariantImpl::CreateArray(0, static_cast<Integer>(values.size()) - 1, varVariant);
  std::copy(values.begin(), values.end(), VariantImpl::Array(result).Items.begin());
  return result;
}

Variant VarArrayCreate(Integer low, Integer high, TVarType elementType) {
  return VariantImpl::CreateArray(low, high, elementType);
}

void VarArrayRedim(Variant& array, Integer high) {
  VariantImpl::CheckArray(array);
  auto& a = VariantImpl::Array(array);
  Int64 count = static_cast<Int64>(high) - a.Low + 1;
  if (count < 0) throw EVariantArrayCreateError(rtlmsg::SVarArrayCreate);
  a.Items.resize(static_cast<size_t>(count), VariantImpl::ZeroOf(a.ElementType));
}

Integer VarArrayDimCount(const Variant& value) { return VarIsArray(value) ? 1 : 0; }

Integer VarArrayLowBound(const Variant& value, Integer dim) {
  VariantImpl::CheckArray(value);
  VariantImpl::CheckDim(dim);
  return VariantImpl::Array(value).Low;
}

Integer VarArrayHighBound(const Variant& value, Integer dim) {
  VariantImpl::CheckArray(value);
  VariantImpl::CheckDim(dim);
  const auto& a = VariantImpl::Array(value);
  return static_cast<Integer>(static_cast<Int64>(a.Low) + static_cast<Int64>(a.Items.size()) - 1);
}

using Order = VariantImpl::Order;

TVariantRelationship VarCompareValue(const Variant& a, const Variant& b) {
  switch (VariantImpl::Compare(a, b, VarIsArray(a) && VarIsArray(b))) {
    case Order::Equal: return vrEqual;
    case Order::Less: return vrLessThan;
    case Order::Greater: return vrGreaterThan;
    default: return vrNotEqual;
  }
}

bool operator==(const Variant& a, const Variant& b) { return VariantImpl::Compare(a, b, true) == Order::Equal; }
bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }
bool operator<(const Variant& a, const Variant& b) { return VariantImpl::Compare(a, b, false) == Order::Less; }
bool operator<=(const Variant& a, const Variant& b) {
  Order o = VariantImpl::Compare(a, b, false);
  return o == Order::Less || o == Order::Equal;
}
bool operator>(const Variant& a, const Variant& b) { return VariantImpl::Compare(a, b, false) == Order::Greater; }
bool operator>=(const Variant& a, const Variant& b) {
  Order o = VariantImpl::Compare(a, b, false);
  return o == Order::Greater || o == Order::Equal;
}

Variant operator-(const Variant& value) { return VariantImpl::Negate(value); }

Variant operator+(const Variant& a, const Variant& b) { return VariantImpl::Arith(a, b, VariantImpl::Op::Add); }
Variant operator-(const Variant& a, const Variant& b) { return VariantImpl::Arith(a, b, VariantImpl::Op::Sub); }
Variant operator*(const Variant& a, const Variant& b) { return VariantImpl::Arith(a, b, VariantImpl::Op::Mul); }
Variant operator/(const Variant& a, const Variant& b) { return VariantImpl::Arith(a, b, VariantImpl::Op::Div); }
Variant& operator+=(Variant& a, const Variant& b) { return a = a + b; }
Variant& operator-=(Variant& a, const Variant& b) { return a = a - b; }
