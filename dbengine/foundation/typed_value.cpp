#include "dbengine/foundation/typed_value.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/abs_stream.h"
#include "dbengine/foundation/memory_manager.h"
#include "dbengine/foundation/wide_text.h"
#include "platform/rtl/numconv.h"

namespace {

// Reads a fixed-size value from unaligned bytes; missing bytes of a short value read as 0.
template <typename T>
T ReadUnaligned(const void* p, Integer size, size_t bytes = sizeof(T)) {
  T v{};
  std::memcpy(&v, p, size < 0 ? bytes : std::min(bytes, static_cast<size_t>(size)));
  return v;
}

// The bytes of an empty text of a string type: its terminator alone.
Integer EmptyTextSize(TABSBaseDataType t) { return IsWideStringDataType(t) ? 2 : 1; }

bool IsFixedSizeType(TABSBaseDataType t) {
  return (t >= btShortInt && t <= btDateTime) || t == btLogical || t == btCurrency;
}

[[noreturn]] void RaiseDamaged(Integer code, TStream& stream, Byte type, Integer size) {
  throw EABSException(code, "Invalid value in stream. Position = %d, Type = %d, Size = %d",
                      {stream.GetPosition(), Integer{type}, size});
}

}  // namespace

TABSVariant::TABSVariant(TABSBaseDataType dataType) : DataType(dataType) {}

TABSVariant::~TABSVariant() { DropBuffer(); }

void* TABSVariant::NewBuffer(Integer size) {
  return size >= 1 && size <= kInlineBytes ? static_cast<void*>(Inline) : MemoryManager.GetMem(size);
}

void TABSVariant::DropBuffer() {
  if (Data != nullptr && !NotOwned && Data != Inline) MemoryManager.FreeAndNillMem(Data);
  Data = nullptr;
  NotOwned = false;
}

void TABSVariant::Clear(TABSBaseDataType dataType) {
  DropBuffer();
  DataSize = 0;
  NullState = ABSNullStateNull;
  DataType = dataType;
}

void TABSVariant::SetNull(TABSBaseDataType) { NullState = ABSNullStateNull; }

void TABSVariant::CheckNotNull() const {
  if (IsNull()) throw EABSException(30016, "Value is Null");
}

void TABSVariant::SetDataType(TABSBaseDataType dataType) {
  if (IsNull()) {
    Clear(dataType);
    return;
  }
  try {
    CastTo(dataType);
  } catch (const std::exception&) {
    Clear(dataType);
  }
}

void TABSVariant::CastTo(TABSBaseDataType dataType) {
  if (DataType == dataType) return;
  if (IsNull()) {
    Clear(dataType);
    return;
  }
  Integer size = 0;
  void* block = nullptr;
  if (DataType == btMemo && dataType == btString) {
    // A MEMO holds its characters without a terminator; the STRING needs one.
    size = DataSize + 1;
    block = MemoryManager.GetMem(size);
    std::memcpy(block, Data, static_cast<size_t>(DataSize));
    static_cast<char*>(block)[DataSize] = '\0';
  } else {
    block = ConvertValue(Data, DataSize, DataType, size, dataType);
  }
  DropBuffer();
  Data = block;
  DataSize = size;
  DataType = dataType;
  NullState = ABSNullStatePresent;
}

void TABSVariant::Assign(const TABSVariant& source, bool copy) {
  if (&source == this) return;
  Clear(btUnknown);
  DataType = source.DataType;
  DataSize = source.DataSize;
  NullState = source.NullState;
  if (source.IsNull()) return;
  if (copy) {
    Data = NewBuffer(DataSize);
    std::memcpy(Data, source.Data, static_cast<size_t>(DataSize));
  } else {
    Data = source.Data;
    NotOwned = true;
  }
}

void TABSVariant::SetData(const void* buffer, Integer size, TABSBaseDataType dataType, bool copy) {
  if (copy) {
    if (Data != nullptr && !NotOwned && DataSize == size) {
      std::memmove(Data, buffer, static_cast<size_t>(size));
    } else if (size >= 1 && size <= kInlineBytes) {
      // Copied aside first: buffer may lie inside the old block or the inline room.
      Byte copy[kInlineBytes];
      std::memcpy(copy, buffer, static_cast<size_t>(size));
      DropBuffer();
      std::memcpy(Inline, copy, static_cast<size_t>(size));
      Data = Inline;
    } else {
      // Taken before the old block goes, so that buffer may lie inside it.
      void* block = MemoryManager.GetMem(size);
      std::memcpy(block, buffer, static_cast<size_t>(size));
      DropBuffer();
      Data = block;
    }
    NotOwned = false;
  } else {
    DropBuffer();
    Data = const_cast<void*>(buffer);
    NotOwned = true;
  }
  DataType = dataType;
  DataSize = size;
  NullState = ABSNullStatePresent;
}

bool TABSVariant::GetData(void* buffer, Integer bufferSize) const {
  if (IsNull()) return false;
  if (bufferSize != -1 && bufferSize < DataSize) throw EABSException(20056, "Buffer size exceeded");
  if (IsString() && DataSize <= 1) return false;
  std::memcpy(buffer, Data, static_cast<size_t>(DataSize));
  return true;
}

Integer TABSVariant::GetStringLength() const {
  if (!IsString() || IsNull()) return -1;
  return IsWideString() ? DataSize / 2 - 1 : DataSize - 1;
}

// ---- stream form ----

void TABSVariant::SaveToStream(TStream& stream) const {
  const Byte type = DataType;
  WriteBufferChecked(&type, 1, stream, 10179);
  const Byte nullState = IsNull() ? ABSNullStateNull : ABSNullStatePresent;
  WriteBufferChecked(&nullState, 1, stream, 10180);
  if (nullState != ABSNullStatePresent) return;
  WriteBufferChecked(&DataSize, 4, stream, 10181);
  WriteBufferChecked(Data, DataSize, stream, 10182);
}

void TABSVariant::LoadFromStream(TStream& stream) {
  Clear(btUnknown);
  Byte type = 0;
  ReadBufferChecked(&type, 1, stream, 10183);
  // A type no value can have means damaged metadata: reading on would misread every later byte.
  if (type > btLast) RaiseDamaged(10183, stream, type, 0);
  Byte nullState = 0;
  ReadBufferChecked(&nullState, 1, stream, 10184);
  if (nullState != ABSNullStatePresent) {
    DataType = type;
    return;
  }
  if (type == btUnknown) RaiseDamaged(10183, stream, type, 0);
  Integer size = 0;
  ReadBufferChecked(&size, 4, stream, 10185);
  // Checked before anything is allocated: a damaged size must not ask for gigabytes.
  const bool sizeFits = size >= 1 && (!IsFixedSizeType(type) || size == GetDataTypeSize(type, 0)) &&
                        (!IsWideStringDataType(type) || (size >= 2 && size % 2 == 0));
  if (!sizeFits) RaiseDamaged(10185, stream, type, size);
  const Int64 remaining = stream.GetSize() - stream.GetPosition();
  if (size > remaining) {
    // The data is cut short by the stream's end: the short read of the data field, raised
    // by the checked read itself over what is there, so the size is never allocated.
    std::vector<Byte> rest(static_cast<size_t>(std::max<Int64>(remaining, 1)));
    ReadBufferChecked(rest.data(), size, stream, 10186);
  }
  ABSBlockPtr block(MemoryManager.GetMem(size));
  ReadBufferChecked(block.get(), size, stream, 10186);
  const auto* bytes = static_cast<const Byte*>(block.get());
  // Text without its terminator would be read past the end of its block by every text routine.
  if (IsStringDataType(type) && (bytes[size - 1] != 0 || (IsWideStringDataType(type) && bytes[size - 2] != 0)))
    RaiseDamaged(10186, stream, type, size);
  Data = block.release();
  DataType = type;
  DataSize = size;
  NullState = ABSNullStatePresent;
}

// ---- comparison ----

TABSCompareResult TABSVariant::Compare(const TABSVariant& other, bool raw, bool caseInsensitive,
                                       bool partialKey) const {
  const TABSCompareResult r = CompareDataValuesSized(
      Data, DataSize, other.Data, other.DataSize, DataType, other.DataType, IsNull(), other.IsNull(),
      partialKey ? other.GetStringLength() : -1, caseInsensitive, LOCALE_USER_DEFAULT);
  if (raw) return r;
  switch (r) {
    case crLeftNull: return crLess;
    case crRightNull: return crGreater;
    case crBothNull: return crEqual;
    default: return r;
  }
}

// ---- typed store and fetch ----

void TABSVariant::Store(const void* value, Integer size, TABSBaseDataType source) {
  if (DataType == source && Data != nullptr && !NotOwned && !IsStringDataType(source) && DataSize == size) {
    std::memcpy(Data, value, static_cast<size_t>(size));
    NullState = ABSNullStatePresent;
    return;
  }
  if (Data != nullptr) Clear(DataType);
  if (DataType == btUnknown) DataType = source;
  if (IsStringDataType(source) && size <= EmptyTextSize(source)) return;  // empty text: null
  Integer resultSize = size;
  void* block = nullptr;
  if (DataType == source) {
    block = NewBuffer(size);
    std::memmove(block, value, static_cast<size_t>(size));
  } else {
    block = ConvertValue(value, size, source, resultSize, DataType);
  }
  Data = block;
  DataSize = resultSize;
  NotOwned = false;
  NullState = ABSNullStatePresent;
  // Empty text is never held, also when a conversion produced it (the empty date's text).
  if (IsStringDataType(DataType) && DataSize <= EmptyTextSize(DataType)) Clear(DataType);
}

const void* TABSVariant::Fetch(TABSBaseDataType target, ABSBlockPtr& out, Integer& size) const {
  if (DataType == target) {
    size = DataSize;
    return Data;
  }
  out.reset(ConvertValue(Data, DataSize, DataType, size, target));
  return out.get();
}

template <typename T>
T TABSVariant::FetchFixed(TABSBaseDataType target, size_t bytes) const {
  CheckNotNull();
  ABSBlockPtr block;
  Integer size = 0;
  const void* p = Fetch(target, block, size);
  return ReadUnaligned<T>(p, size, bytes);
}

void TABSVariant::SetAsShortInt(ShortInt v) { Store(&v, sizeof v, btShortInt); }
ShortInt TABSVariant::GetAsShortInt() const { return FetchFixed<ShortInt>(btShortInt); }
void TABSVariant::SetAsSmallInt(SmallInt v) { Store(&v, sizeof v, btSmallInt); }
SmallInt TABSVariant::GetAsSmallInt() const { return FetchFixed<SmallInt>(btSmallInt); }
void TABSVariant::SetAsInteger(Integer v) { Store(&v, sizeof v, btInteger); }
Integer TABSVariant::GetAsInteger() const { return FetchFixed<Integer>(btInteger); }
void TABSVariant::SetAsLargeInt(Int64 v) { Store(&v, sizeof v, btLargeInt); }
Int64 TABSVariant::GetAsLargeInt() const { return FetchFixed<Int64>(btLargeInt); }
void TABSVariant::SetAsByte(Byte v) { Store(&v, sizeof v, btByte); }
Byte TABSVariant::GetAsByte() const { return FetchFixed<Byte>(btByte); }
void TABSVariant::SetAsWord(Word v) { Store(&v, sizeof v, btWord); }
Word TABSVariant::GetAsWord() const { return FetchFixed<Word>(btWord); }
void TABSVariant::SetAsCardinal(Cardinal v) { Store(&v, sizeof v, btCardinal); }
Cardinal TABSVariant::GetAsCardinal() const { return FetchFixed<Cardinal>(btCardinal); }
void TABSVariant::SetAsSingle(Single v) { Store(&v, sizeof v, btSingle); }
Single TABSVariant::GetAsSingle() const { return FetchFixed<Single>(btSingle); }
void TABSVariant::SetAsDouble(Double v) { Store(&v, sizeof v, btFloat); }
Double TABSVariant::GetAsDouble() const { return FetchFixed<Double>(btFloat); }
void TABSVariant::SetAsExtended(Extended v) { Store(&v, 10, btExtended); }
Extended TABSVariant::GetAsExtended() const { return FetchFixed<Extended>(btExtended, 10); }
void TABSVariant::SetAsDateNumber(Integer v) { Store(&v, sizeof v, btDate); }
Integer TABSVariant::GetAsDateNumber() const { return FetchFixed<Integer>(btDate); }
void TABSVariant::SetAsTimeNumber(Integer v) { Store(&v, sizeof v, btTime); }
Integer TABSVariant::GetAsTimeNumber() const { return FetchFixed<Integer>(btTime); }
void TABSVariant::SetAsTimeStamp(const TABSTimeStamp& v) { Store(&v, sizeof v, btDateTime); }
TABSTimeStamp TABSVariant::GetAsTimeStamp() const { return FetchFixed<TABSTimeStamp>(btDateTime); }
void TABSVariant::SetAsDate(TDateTime v) { SetAsDateNumber(DateTimeToABSDate(v)); }
TDateTime TABSVariant::GetAsDate() const { return ABSDateToDateTime(GetAsDateNumber()); }
void TABSVariant::SetAsTime(TDateTime v) { SetAsTimeNumber(DateTimeToABSTime(v)); }
TDateTime TABSVariant::GetAsTime() const { return ABSTimeToDateTime(GetAsTimeNumber()); }
void TABSVariant::SetAsDateTime(TDateTime v) { SetAsTimeStamp(DateTimeToABSTimeStamp(v)); }
TDateTime TABSVariant::GetAsDateTime() const { return ABSTimeStampToDateTime(GetAsTimeStamp()); }
void TABSVariant::SetAsBoolean(bool v) {
  const SmallInt raw = v ? -1 : 0;
  Store(&raw, sizeof raw, btLogical);
}
bool TABSVariant::GetAsBoolean() const { return FetchFixed<SmallInt>(btLogical) != 0; }
void TABSVariant::SetAsCurrency(Double v) { Store(&v, sizeof v, btCurrency); }
Double TABSVariant::GetAsCurrency() const { return FetchFixed<Double>(btCurrency); }

void TABSVariant::SetAsString(const AnsiString& v) {
  const size_t n = strnlen(v.c_str(), v.size());
  Store(v.c_str(), static_cast<Integer>(n + 1), btString);
}

AnsiString TABSVariant::GetAsString() const {
  if (IsNull()) return AnsiString();
  ABSBlockPtr block;
  Integer size = 0;
  const char* p = static_cast<const char*>(Fetch(btString, block, size));
  if (block) return AnsiString(p, static_cast<size_t>(size - 1));
  return AnsiString(p, strnlen(p, static_cast<size_t>(size)));
}

void TABSVariant::SetAsWideString(const WideString& v) {
  WideString text(v.c_str());  // up to the first zero character
  Store(text.c_str(), static_cast<Integer>(2 * (text.size() + 1)), btWideString);
}

WideString TABSVariant::GetAsWideString() const {
  if (IsNull()) return WideString();
  ABSBlockPtr block;
  Integer size = 0;
  const auto* p = static_cast<const Byte*>(Fetch(btWideString, block, size));
  // Unit by unit: engine blocks are not aligned for 16-bit reads.
  const size_t units = block ? static_cast<size_t>(size) / 2 - 1 : static_cast<size_t>(size) / 2;
  WideString w;
  for (size_t i = 0; i < units; ++i) {
    WideChar c;
    std::memcpy(&c, p + 2 * i, 2);
    if (c == 0 && !block) break;
    w.push_back(c);
  }
  return w;
}

// ---- platform variants ----

void TABSVariant::SetAsVariant(const Variant& v) {
  const TVarType kind = v.VarType();
  switch (kind) {
    case varEmpty:
    case varNull: SetNull(); return;
    case varSmallint: SetAsSmallInt(v.AsSmallint()); return;
    case varInteger: SetAsInteger(v.AsInteger()); return;
    case varSingle: SetAsSingle(v.AsSingle()); return;
    case varDouble: SetAsDouble(v.AsDouble()); return;
    case varCurrency: SetAsCurrency(static_cast<Double>(v.AsCurrency().Value) / Currency::Scale); return;
    case varDate: SetAsDateTime(v.AsDateTime()); return;
    case varOleStr: SetAsWideString(v.AsWideString()); return;
    case varBoolean: SetAsBoolean(v.AsBoolean()); return;
    case varShortInt: SetAsShortInt(v.AsShortInt()); return;
    case varByte: SetAsByte(v.AsByte()); return;
    case varWord: SetAsWord(v.AsWord()); return;
    case varLongWord: SetAsCardinal(v.AsLongWord()); return;
    case varInt64: SetAsLargeInt(v.AsInt64()); return;
    default:
      if (kind >= varString && kind <= varString + 31) {
        SetAsString(v.AsString());
        return;
      }
      throw EABSException(30113, "Unsupported Variant Type %s", {IntToStr(Integer{kind})});
  }
}

Variant TABSVariant::GetAsVariant() const {
  if (IsNull()) return Null();
  switch (DataType) {
    case btChar:
    case btString: return Variant(GetAsString());
    case btBlob:
      return Variant(AnsiString(static_cast<const char*>(Data), static_cast<size_t>(DataSize > 0 ? DataSize - 1 : 0)));
    case btWideChar:
    case btWideString: return Variant(GetAsWideString());
    case btShortInt: return Variant(static_cast<signed char>(GetAsShortInt()));
    case btSmallInt: return Variant(static_cast<short>(GetAsSmallInt()));
    case btInteger: return Variant(static_cast<int>(GetAsInteger()));
    case btLargeInt: return Variant(static_cast<long long>(GetAsLargeInt()));
    case btByte: return Variant(static_cast<unsigned char>(GetAsByte()));
    case btWord: return Variant(static_cast<unsigned short>(GetAsWord()));
    case btCardinal: return Variant(static_cast<unsigned int>(GetAsCardinal()));
    case btSingle:
    case btFloat:
    case btExtended:
    case btCurrency: return Variant(GetAsDouble());
    case btDate:
      // The empty date has no date-time to give: its day lies millions of years back, and a
      // date variant of it could not even be shown as text.
      if (GetAsDateNumber() == ABSEmptyDate) return Null();
      return VarFromDateTime(GetAsDate());
    case btTime: return VarFromDateTime(GetAsTime());
    case btDateTime: {
      const TABSTimeStamp s = GetAsTimeStamp();
      if (s.Date == ABSEmptyDate) return Null();
      return VarFromDateTime(ABSTimeStampToDateTime(s));
    }
    case btLogical: return Variant(GetAsBoolean());
    default:
      throw EABSException(30114, "Unsupported Variant Type %s", {GetBaseDataTypeName(DataType)});
  }
}

bool NumberOutsideIntegerType(const TABSVariant& value, TABSBaseDataType t) {
  if (t < btShortInt || t > btCardinal || value.IsNull() || !value.IsNumeric()) return false;
  const TABSBaseDataType from = value.GetDataType();
  Int64 n;
  if (from >= btShortInt && from <= btCardinal) {
    if (from == t) return false;
    n = IntegerOfValue(value);
  } else {
    const Extended x = value.GetAsExtended();
    // 2^63 as an exact bound: every whole number from -2^63 up to below it is an Int64.
    constexpr Extended kTwo63 = 9223372036854775808.0L;
    if (!std::isfinite(x) || x != std::trunc(x) || x < -kTwo63 || x >= kTwo63) return true;
    n = static_cast<Int64>(x);
  }
  switch (t) {
    case btShortInt: return n < -128 || n > 127;
    case btSmallInt: return n < -32768 || n > 32767;
    case btInteger: return n < -2147483648LL || n > 2147483647LL;
    case btByte: return n < 0 || n > 255;
    case btWord: return n < 0 || n > 65535;
    case btCardinal: return n < 0 || n > 4294967295LL;
    default: return false;  // LARGEINT holds every Int64
  }
}
