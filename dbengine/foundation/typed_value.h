// TABSVariant: the engine's container for one typed value (a field value, a key value, a
// SQL literal or parameter, a default or check bound, the result of an expression node).
// The value is held in the physical layout of its base data type in a block of the engine
// memory manager, or in a borrowed buffer; it converts on demand (value_conversion.h),
// compares, computes (value_arith.h) and has a compact stream form kept in table metadata.
//
// Stream form (little-endian), written by SaveToStream and read by LoadFromStream:
//   byte   type        DataType (0..24)
//   byte   null state  255 null, 0 present
//   int32  size        DataSize, only when present
//   bytes  data        size bytes in the layout of the type, only when present
// So a null INTEGER is 07 FF and the INTEGER 1 is 07 00 04 00 00 00 01 00 00 00.
#pragma once

#include <cstdint>
#include <cstring>

#include "dbengine/foundation/data_types.h"
#include "dbengine/foundation/value_conversion.h"
#include "platform/classes/object.h"
#include "platform/classes/stream.h"
#include "platform/rtl/types.h"
#include "platform/rtl/variant.h"

inline constexpr Byte ABSNullStateNull = 255;
inline constexpr Byte ABSNullStatePresent = 0;

class TABSVariant : public TObject {
 public:
  // A null value of dataType without a buffer.
  explicit TABSVariant(TABSBaseDataType dataType = btUnknown);
  ~TABSVariant() override;

  // ---- life cycle and raw access ----

  // Drops the value (an owned buffer is freed): null, no buffer, owned, of dataType.
  void Clear(TABSBaseDataType dataType);
  // Marks the value null; type, size and buffer are kept so that a later store of the same
  // non-string type reuses the buffer. The argument is ignored.
  void SetNull(TABSBaseDataType dataType = btUnknown);
  // True when marked null or without a buffer.
  bool IsNull() const { return NullState != ABSNullStatePresent || Data == nullptr; }
  // Raises 30016 "Value is Null" when null.
  void CheckNotNull() const;

  TABSBaseDataType GetDataType() const { return DataType; }
  // A null value drops its buffer and takes the type, staying null; a present value is cast
  // (CastTo), and when that fails it becomes a null of the new type: no error is passed on.
  void SetDataType(TABSBaseDataType dataType);
  // Converts the held value in place. Nothing happens when the type is already dataType; a
  // null value becomes a null of dataType; a MEMO becomes a STRING by gaining a terminator.
  // On failure (30051, 30052) the value is unchanged.
  void CastTo(TABSBaseDataType dataType);

  Integer GetDataSize() const { return DataSize; }
  // The value's bytes (nullptr when there are none); valid until the value changes.
  const void* GetDataBuffer() const { return Data; }
  bool IsNotOwned() const { return NotOwned; }
  Byte GetNullState() const { return NullState; }

  // Takes source's type, size and null state; a present source's bytes are copied into a
  // new block (copy) or borrowed (REQUIRES: source's buffer outlives this value's use of it).
  void Assign(const TABSVariant& source, bool copy = true);
  // A present value of dataType from size raw bytes: copied (into the own block when it is
  // owned and of that size, else a new one) or borrowed (REQUIRES: buffer outlives the use).
  // REQUIRES for copy: size >= 1 (else the memory manager's 30286).
  void SetData(const void* buffer, Integer size, TABSBaseDataType dataType, bool copy = true);
  // Copies DataSize bytes into buffer and returns true; false when null or for a string
  // type of at most one byte (empty text). bufferSize -1 skips the check, else a buffer
  // smaller than DataSize raises 20056 "Buffer size exceeded".
  bool GetData(void* buffer, Integer bufferSize = -1) const;
  // Characters of a text value (wide: DataSize / 2 - 1, ANSI: DataSize - 1); -1 for null
  // or for a type other than 1..4.
  Integer GetStringLength() const;

  bool IsNumeric() const { return IsNumericDataType(DataType); }
  bool IsString() const { return IsStringDataType(DataType); }
  bool IsWideString() const { return IsWideStringDataType(DataType); }
  bool IsBlob() const { return IsBlobDataType(DataType); }
  bool IsDateTime() const { return IsDateTimeDataType(DataType); }

  // ---- stream form (see the top of this file) ----

  // Short writes raise the checked write's error with 10179 (type), 10180 (null state),
  // 10181 (size) or 10182 (data). A value without bytes is written as null.
  void SaveToStream(TStream& stream) const;
  // Replaces the value by the one stored at the stream's position. Short reads raise
  // 10183 (type), 10184 (null state), 10185 (size) or 10186 (data); damaged contents raise
  // too, before anything is allocated for them: a type above 24 (or a present value of
  // type 0) 10183, a size that is not positive, not the type's fixed size or odd for wide
  // text 10185, data cut short by the stream's end (the read's own 10186, the size never
  // allocated) and text without its terminator 10186. After
  // a failure the value is a null of type 0.
  void LoadFromStream(TStream& stream);

  // ---- comparison ----

  // Compares with other (value_conversion.h). partialKey compares texts over other's
  // length only. Without raw, nulls order first and equal each other (3 -> 1, 4 -> 2, 5 -> 0).
  TABSCompareResult Compare(const TABSVariant& other, bool raw = false, bool caseInsensitive = false,
                            bool partialKey = false) const;

  // ---- arithmetic (value_arith.cpp) ----

  // self := self op other, in the common arithmetic type of the two (GetCommonDataType);
  // self is converted to it first. An integer result the type cannot hold raises 30125
  // "Integer overflow in numeric operator '<op>'" (the operator "+", "-", "*" or "/").
  // Add: concatenation for text; null rules: a null other makes self null unless self is
  // text; a null text self becomes a copy of other. Raises 30124 for a type without a sum.
  void Add(const TABSVariant& other);
  // self := self - other for numbers (integers, floating values, money), in the common
  // arithmetic type; a null on either side gives null. Raises 30124 for other types.
  void Subtract(const TABSVariant& other);
  // Raises 30126 for text and types without a product. A null on either side gives null.
  void Multiply(const TABSVariant& other);
  // Raises 30127 for text and types without a quotient; any platform error inside
  // (division by zero, a floating fault) becomes 30128 "Division error: <message>": also
  // the smallest INTEGER or LARGEINT divided by -1 (the platform's integer overflow), while
  // the smallest SHORTINT or SMALLINT divided by -1 raises 30125. A null on either side
  // gives null.
  void Divide(const TABSVariant& other);
  // self := -self. The smallest SHORTINT or SMALLINT raises 30125, the smallest INTEGER,
  // LARGEINT or DATE the platform's integer overflow (EIntOverflow); BYTE and WORD negate in
  // the signed type that holds every negated value (SMALLINT, INTEGER), so -5 is never 251;
  // a CARDINAL stays 0 when it is 0 and raises the platform's integer overflow otherwise;
  // LOGICAL inverts; text, TIME, DATETIME, large objects and bytes raise 30123. A null
  // stays null.
  void Negate();

  // ---- typed accessors ----
  // A setter stores its value under its own type S: a value that already has a type keeps
  // it and receives the value converted (SetAsString("12") on an INTEGER stores 12); a
  // value of type 0 takes S. Empty text leaves the value null. A failed conversion leaves
  // a null of the kept type and raises.
  // A getter returns the value converted to its type; a null value gives empty text for
  // the text getters and raises 30016 "Value is Null" for the others.

  void SetAsShortInt(ShortInt v);
  ShortInt GetAsShortInt() const;
  void SetAsSmallInt(SmallInt v);
  SmallInt GetAsSmallInt() const;
  void SetAsInteger(Integer v);
  Integer GetAsInteger() const;
  void SetAsLargeInt(Int64 v);
  Int64 GetAsLargeInt() const;
  void SetAsByte(Byte v);
  Byte GetAsByte() const;
  void SetAsWord(Word v);
  Word GetAsWord() const;
  void SetAsCardinal(Cardinal v);
  Cardinal GetAsCardinal() const;
  // Text up to its first zero character.
  void SetAsString(const AnsiString& v);
  AnsiString GetAsString() const;
  void SetAsWideString(const WideString& v);
  WideString GetAsWideString() const;
  void SetAsSingle(Single v);
  Single GetAsSingle() const;
  void SetAsDouble(Double v);
  Double GetAsDouble() const;
  void SetAsExtended(Extended v);
  Extended GetAsExtended() const;
  // Day numbers (0001-01-01 is day 1) and milliseconds since midnight.
  void SetAsDateNumber(Integer v);
  Integer GetAsDateNumber() const;
  void SetAsTimeNumber(Integer v);
  Integer GetAsTimeNumber() const;
  void SetAsTimeStamp(const TABSTimeStamp& v);
  TABSTimeStamp GetAsTimeStamp() const;
  // The same through the platform date-time.
  void SetAsDate(TDateTime v);
  TDateTime GetAsDate() const;
  void SetAsTime(TDateTime v);
  TDateTime GetAsTime() const;
  void SetAsDateTime(TDateTime v);
  TDateTime GetAsDateTime() const;
  // Stored as 16 bits: -1 for true, 0 for false; any non-zero value reads as true.
  void SetAsBoolean(bool v);
  bool GetAsBoolean() const;
  // Money as a double.
  void SetAsCurrency(Double v);
  Double GetAsCurrency() const;

  // Platform variants. Empty and Null make the value null; the integer kinds, Single,
  // Double, Currency, Date, Boolean, OleStr and the 8-bit string kinds (256..287) store
  // through the matching setter; any other kind raises 30113 "Unsupported Variant Type <code>".
  void SetAsVariant(const Variant& v);
  // Null for a null value (and for the empty date, also as a DATETIME's day); otherwise the variant kind of the type:
  // text as String or OleStr, a BLOB's bytes but the last as String, integers in their own
  // kind, floating values and currency as Double, dates and times as Date, LOGICAL as
  // Boolean. MEMO, WIDEMEMO, BYTES, VARBYTES and type 0 raise 30114 "Unsupported Variant
  // Type <type name>".
  Variant GetAsVariant() const;

 private:
  // The typed store: value points at size bytes of type source (text: its characters, size
  // counting the terminator).
  void Store(const void* value, Integer size, TABSBaseDataType source);
  // The typed fetch: the value's bytes in type target, into out (a block when converted).
  // Returns the pointer to read and sets size; REQUIRES the value to be present.
  const void* Fetch(TABSBaseDataType target, ABSBlockPtr& out, Integer& size) const;
  // Fixed-size getters: the value converted to target, read as T.
  template <typename T>
  T FetchFixed(TABSBaseDataType target, size_t bytes = sizeof(T)) const;
  // Frees an owned buffer and forgets it.
  void DropBuffer();
  // Binary arithmetic common to Add, Subtract, Multiply and Divide; op is '+', '-', '*' or '/'.
  void Combine(const TABSVariant& other, char op);

  // Room for a fixed-size value (numbers, dates) and a short text: a statement makes many
  // such values, and none of them then needs a block of its own.
  static constexpr Integer kInlineBytes = 16;
  // Where a copy of size bytes goes: the inline room or a new block (size 0: the memory
  // manager's 30286, as before).
  void* NewBuffer(Integer size);

  TABSBaseDataType DataType = btUnknown;  // base type of the value; 0 = no type yet
  Integer DataSize = 0;                   // bytes of the value in Data
  void* Data = nullptr;                   // the value's bytes: own block, Inline or borrowed; nullptr = none
  bool NotOwned = false;                  // Data is borrowed and never freed here
  Byte NullState = ABSNullStateNull;      // 255 null, 0 present
  alignas(8) Byte Inline[kInlineBytes];   // an own value of at most kInlineBytes bytes
};

// The number a present value of an integer type holds, read from its bytes; a value of any
// other type through GetAsLargeInt. (Join keys read one per row.)
inline Int64 IntegerOfValue(const TABSVariant& value) {
  const void* data = value.GetDataBuffer();
  switch (value.GetDataType()) {
    case btShortInt: { std::int8_t v; std::memcpy(&v, data, sizeof v); return v; }
    case btSmallInt: { std::int16_t v; std::memcpy(&v, data, sizeof v); return v; }
    case btInteger: { std::int32_t v; std::memcpy(&v, data, sizeof v); return v; }
    case btLargeInt: { std::int64_t v; std::memcpy(&v, data, sizeof v); return v; }
    case btByte: { std::uint8_t v; std::memcpy(&v, data, sizeof v); return v; }
    case btWord: { std::uint16_t v; std::memcpy(&v, data, sizeof v); return v; }
    case btCardinal: { std::uint32_t v; std::memcpy(&v, data, sizeof v); return v; }
    default: return value.GetAsLargeInt();
  }
}

// A present number (an integer, a floating value or money) that no value of the integer type
// t equals: a fraction, or a whole number past t's range. As a key for a column of t it
// matches nothing, where its conversion to t would refuse it (or drop the fraction). False
// for a null, for anything but a number, and for a t that is no integer type.
bool NumberOutsideIntegerType(const TABSVariant& value, TABSBaseDataType t);
