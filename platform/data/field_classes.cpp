#include "platform/data/field_classes.h"

#include <typeinfo>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/classes/memory_stream.h"
#include "platform/data/data_set.h"
#include "platform/data/db_consts.h"
#include "platform/data/db_error.h"
#include "platform/rtl/arith.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/gbk.h"
#include "platform/rtl/guid.h"
#include "platform/rtl/numconv.h"
#include "platform/rtl/settings.h"
#include "platform/rtl/small_copy.h"
#include "platform/rtl/strings.h"

namespace {

constexpr Integer kTaRightJustify = 1;

// The bytes of text that fit in size bytes, never cutting a double-byte character.
size_t KeptBytes(const AnsiString& text, size_t size) {
  if (text.size() <= size) return text.size();
  size_t end = 0;
  while (end < size) {
    size_t n = CharSizeAt(text, end);
    if (end + n > size) break;
    end += n;
  }
  return end;
}


}  // namespace

TField* CreateFieldOfType(TFieldType type, TComponent* owner) {
  switch (type) {
    case ftString: case ftFixedChar: {
      auto* field = new TStringField(owner);
      field->FixedChar = type == ftFixedChar;
      return field;
    }
    case ftWideString: return new TWideStringField(owner);
    case ftGuid: return new TGuidField(owner);
    case ftSmallint: return new TSmallintField(owner);
    case ftInteger: return new TIntegerField(owner);
    case ftWord: return new TWordField(owner);
    case ftAutoInc: return new TAutoIncField(owner);
    case ftLargeint: return new TLargeintField(owner);
    case ftBoolean: return new TBooleanField(owner);
    case ftFloat: return new TFloatField(owner);
    case ftCurrency: return new TCurrencyField(owner);
    case ftBCD: return new TBCDField(owner);
    case ftFMTBcd: return new TFMTBCDField(owner);
    case ftDate: return new TDateField(owner);
    case ftTime: return new TTimeField(owner);
    case ftDateTime: return new TDateTimeField(owner);
    case ftTimeStamp: return new TSQLTimeStampField(owner);
    case ftBytes: return new TBytesField(owner);
    case ftVarBytes: return new TVarBytesField(owner);
    case ftBlob: case ftTypedBinary: case ftOraBlob: case ftParadoxOle: case ftDBaseOle: {
      auto* field = new TBlobField(owner);
      field->SetBlobType(type);
      return field;
    }
    case ftMemo: case ftOraClob: {
      auto* field = new TMemoField(owner);
      field->SetBlobType(type);
      return field;
    }
    case ftFmtMemo: return new TFmtMemoField(owner);
    case ftWideMemo: return new TWideMemoField(owner);
    case ftGraphic: return new TGraphicField(owner);
    default: return nullptr;
  }
}

// --- TStringField ---

TStringField::TStringField(TComponent* owner) : TField(owner) {
  SetDataType(ftString);
  InitSize(20);
}

AnsiString TStringField::ReadAsString() const {
  // Short values, the usual case, are read without a heap block.
  char local[256];
  std::vector<char> large;
  const size_t size = static_cast<size_t>(GetDataSize());
  char* buffer = local;
  if (size >= sizeof local) {
    large.resize(size + 1);
    buffer = large.data();
  }
  if (!GetData(buffer)) return AnsiString();
  AnsiString text(buffer, SmallTextLength(buffer, size));
  if (FixedChar) text = TrimRight(text);
  return text;
}

void TStringField::GetText(AnsiString& text, bool displayText) const {
  // A plain text field's bytes go straight into text, whose storage a reader of many
  // values reuses; kinds that read their text otherwise take the general way.
  if (typeid(*this) != typeid(TStringField)) return TField::GetText(text, displayText);
  const auto size = static_cast<size_t>(GetDataSize());
  char local[256];
  if (size > sizeof local) {
    text.resize(size);
    if (!GetData(text.data())) {
      text.clear();
      return;
    }
    text.resize(SmallTextLength(text.data(), size));
  } else {
    if (!GetData(local)) {
      text.clear();
      return;
    }
    // A usual short value is added byte by byte: cheaper than a library copy.
    const size_t length = SmallTextLength(local, size);
    text.clear();
    text.reserve(length);
    for (size_t i = 0; i < length; ++i) text.push_back(local[i]);
  }
  if (FixedChar) text = TrimRight(text);
  if (displayText && !GetEditMask().empty()) text = FormatMaskText(GetEditMask(), text);
}

void TStringField::WriteAsString(const AnsiString& value) {
  // The field's bytes: the text cut to the size, then zeros through the terminator. Every
  // string posted passes here: a usual field's bytes stay on the stack.
  const size_t size = static_cast<size_t>(GetSize());
  const size_t kept = KeptBytes(value, size);
  char local[256];
  std::vector<char> large;
  char* bytes = local;
  if (size + 1 > sizeof local) {
    large.resize(size + 1);
    bytes = large.data();
  }
  SmallCopy(bytes, value.data(), kept);
  SmallZero(bytes + kept, size + 1 - kept);
  SetData(bytes);
}

Integer TStringField::ReadAsInteger() const { return IsNull() ? 0 : StrToInt(ReadAsString()); }
void TStringField::WriteAsInteger(Integer value) { WriteAsString(IntToStr(value)); }
Int64 TStringField::ReadAsLargeInt() const { return IsNull() ? 0 : StrToInt64(ReadAsString()); }
void TStringField::WriteAsLargeInt(Int64 value) { WriteAsString(IntToStr(value)); }
double TStringField::ReadAsFloat() const { return IsNull() ? 0 : static_cast<double>(StrToFloat(ReadAsString())); }
void TStringField::WriteAsFloat(double value) { WriteAsString(FloatToStr(value)); }

bool TStringField::ReadAsBoolean() const {
  AnsiString text = ReadAsString();
  return !text.empty() && (text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y');
}

void TStringField::WriteAsBoolean(bool value) { WriteAsString(value ? "T" : "F"); }
TDateTime TStringField::ReadAsDateTime() const { return IsNull() ? 0 : StrToDateTime(ReadAsString()); }
void TStringField::WriteAsDateTime(TDateTime value) { WriteAsString(DateTimeToStr(value)); }
Variant TStringField::ReadAsVariant() const { return Variant(ReadAsString()); }
void TStringField::WriteAsVariant(const Variant& value) { WriteAsString(value.AsString()); }

// --- TWideStringField ---

TWideStringField::TWideStringField(TComponent* owner) : TStringField(owner) { SetDataType(ftWideString); }

WideString TWideStringField::ReadAsWideString() const {
  WideString text;
  return GetData(&text, false) ? text : WideString();
}

void TWideStringField::WriteAsWideString(const WideString& value) { SetData(&value, false); }
AnsiString TWideStringField::ReadAsString() const { return WideToAnsi(ReadAsWideString()); }
void TWideStringField::WriteAsString(const AnsiString& value) { WriteAsWideString(AnsiToWide(value)); }
Variant TWideStringField::ReadAsVariant() const { return Variant(ReadAsWideString()); }
void TWideStringField::WriteAsVariant(const Variant& value) { WriteAsWideString(value.AsWideString()); }

// --- TGuidField ---

TGuidField::TGuidField(TComponent* owner) : TStringField(owner) {
  SetDataType(ftGuid);
  InitSize(38);
}

void TGuidField::WriteAsString(const AnsiString& value) {
  if (value.empty()) return Clear();
  try {
    StringToGUID(value);
  } catch (const Exception&) {
    DatabaseErrorFmt(dbtext::InvalidGuid, {value});
  }
  if (value.size() != 38) DatabaseErrorFmt(dbtext::InvalidGuid, {value});
  TStringField::WriteAsString(value);
}

// --- TNumericField ---

TNumericField::TNumericField(TComponent* owner) : TField(owner) { SetAlignment(kTaRightJustify); }

void TNumericField::SetDisplayFormat(const AnsiString& value) {
  displayFormat_ = value;
  if (GetDataSet()) GetDataSet()->DataEvent(deLayoutChange, 0);
}

void TNumericField::SetEditFormat(const AnsiString& value) {
  editFormat_ = value;
  if (GetDataSet()) GetDataSet()->DataEvent(deLayoutChange, 0);
}

// --- the integer fields ---

namespace {

// What editors let users type into a number: digits and signs, with the decimal separator
// (and an exponent) for fractions.
std::bitset<256> NumberChars(bool fraction, bool exponent) {
  std::bitset<256> chars;
  for (char c : std::string_view("0123456789+-")) chars.set(static_cast<unsigned char>(c));
  if (fraction) chars.set(static_cast<unsigned char>(DecimalSeparator));
  if (exponent) chars.set('E').set('e');
  return chars;
}

}  // namespace

TIntegerField::TIntegerField(TComponent* owner) : TNumericField(owner) {
  SetDataType(ftInteger);
  ValidChars = NumberChars(false, false);
}

bool TIntegerField::ReadInt(Int64& value) const {
  Integer stored = 0;
  if (!GetData(&stored)) return false;
  value = stored;
  return true;
}

void TIntegerField::WriteInt(Int64 value) {
  Integer stored = static_cast<Integer>(value);
  SetData(&stored);
}

Int64 TIntegerField::ReadAsLargeInt() const {
  Int64 value = 0;
  return ReadInt(value) ? value : 0;
}

void TIntegerField::WriteAsLargeInt(Int64 value) {
  bool ranged = MinValue != 0 || MaxValue != 0;
  Int64 low = ranged ? MinValue : TypeMin;
  Int64 high = ranged ? MaxValue : TypeMax;
  if (value < low || value > high)
    RangeError(static_cast<double>(value), static_cast<double>(low), static_cast<double>(high));
  WriteInt(value);
}

Integer TIntegerField::ReadAsInteger() const { return static_cast<Integer>(ReadAsLargeInt()); }
void TIntegerField::WriteAsInteger(Integer value) { WriteAsLargeInt(value); }
double TIntegerField::ReadAsFloat() const { return static_cast<double>(ReadAsLargeInt()); }

void TIntegerField::WriteAsFloat(double value) {
  if (!std::isfinite(value) || std::fabs(value) > 9.2e18)
    RangeError(value, static_cast<double>(TypeMin), static_cast<double>(TypeMax));
  WriteAsLargeInt(Round(value));
}

AnsiString TIntegerField::ReadAsString() const {
  Int64 value = 0;
  return ReadInt(value) ? IntToStr(value) : AnsiString();
}

void TIntegerField::WriteAsString(const AnsiString& value) {
  if (value.empty()) return Clear();
  Int64 parsed = 0;
  if (!TryStrToInt64(value, parsed)) DatabaseErrorFmt(dbtext::InvalidIntegerValue, {value});
  WriteAsLargeInt(parsed);
}

Variant TIntegerField::ReadAsVariant() const { return Variant(ReadAsInteger()); }
void TIntegerField::WriteAsVariant(const Variant& value) { WriteAsLargeInt(value.AsInt64()); }

void TIntegerField::GetText(AnsiString& text, bool displayText) const {
  Int64 value = 0;
  if (!ReadInt(value)) {
    text.clear();
    return;
  }
  const AnsiString& format = FormatFor(displayText);
  text = format.empty() ? IntToStr(value) : FormatFloat(format, static_cast<Extended>(value));
}

TSmallintField::TSmallintField(TComponent* owner) : TIntegerField(owner) {
  SetDataType(ftSmallint);
  TypeMin = -32768;
  TypeMax = 32767;
}

bool TSmallintField::ReadInt(Int64& value) const {
  SmallInt stored = 0;
  if (!GetData(&stored)) return false;
  value = stored;
  return true;
}

void TSmallintField::WriteInt(Int64 value) {
  SmallInt stored = static_cast<SmallInt>(value);
  SetData(&stored);
}

Variant TSmallintField::ReadAsVariant() const { return Variant(static_cast<short>(ReadAsInteger())); }

TWordField::TWordField(TComponent* owner) : TIntegerField(owner) {
  SetDataType(ftWord);
  TypeMin = 0;
  TypeMax = 65535;
}

bool TWordField::ReadInt(Int64& value) const {
  Word stored = 0;
  if (!GetData(&stored)) return false;
  value = stored;
  return true;
}

void TWordField::WriteInt(Int64 value) {
  Word stored = static_cast<Word>(value);
  SetData(&stored);
}

Variant TWordField::ReadAsVariant() const { return Variant(static_cast<unsigned short>(ReadAsInteger())); }

TAutoIncField::TAutoIncField(TComponent* owner) : TIntegerField(owner) { SetDataType(ftAutoInc); }

TLargeintField::TLargeintField(TComponent* owner) : TIntegerField(owner) {
  SetDataType(ftLargeint);
  TypeMin = INT64_MIN;
  TypeMax = INT64_MAX;
}

bool TLargeintField::ReadInt(Int64& value) const {
  Int64 stored = 0;
  if (!GetData(&stored)) return false;
  value = stored;
  return true;
}

void TLargeintField::WriteInt(Int64 value) { SetData(&value); }

Integer TLargeintField::ReadAsInteger() const {
  Int64 value = ReadAsLargeInt();
  if (value < INT32_MIN || value > INT32_MAX) AccessError("Integer");
  return static_cast<Integer>(value);
}

Variant TLargeintField::ReadAsVariant() const { return Variant(static_cast<long long>(ReadAsLargeInt())); }

// --- TFloatField ---

TFloatField::TFloatField(TComponent* owner) : TNumericField(owner) {
  SetDataType(ftFloat);
  ValidChars = NumberChars(true, true);
}

void TFloatField::SetCurrency(bool value) {
  currency_ = value;
  if (GetDataSet()) GetDataSet()->DataEvent(deLayoutChange, 0);
}

double TFloatField::ReadAsFloat() const {
  double value = 0;
  return GetData(&value) ? value : 0;
}

void TFloatField::WriteAsFloat(double value) {
  if ((MinValue != 0 || MaxValue != 0) && (value < MinValue || value > MaxValue))
    RangeError(value, MinValue, MaxValue);
  SetData(&value);
}

Integer TFloatField::ReadAsInteger() const {
  Int64 value = Round(ReadAsFloat());
  if (value < INT32_MIN || value > INT32_MAX) AccessError("Integer");
  return static_cast<Integer>(value);
}

Int64 TFloatField::ReadAsLargeInt() const { return Round(ReadAsFloat()); }

AnsiString TFloatField::ReadAsString() const { return IsNull() ? AnsiString() : FloatToStr(ReadAsFloat()); }

void TFloatField::WriteAsString(const AnsiString& value) {
  if (value.empty()) return Clear();
  Extended parsed = 0;
  if (!TryStrToFloat(value, parsed)) DatabaseErrorFmt(dbtext::InvalidFloatValue, {value});
  WriteAsFloat(static_cast<double>(parsed));
}

Variant TFloatField::ReadAsVariant() const { return Variant(ReadAsFloat()); }

void TFloatField::GetText(AnsiString& text, bool displayText) const {
  double value = 0;
  if (!GetData(&value)) {
    text.clear();
    return;
  }
  const AnsiString& format = FormatFor(displayText);
  if (!format.empty()) {
    text = FormatFloat(format, value);
  } else if (currency_) {
    FloatToStrF(text, value, displayText ? ffCurrency : ffFixed, Precision, CurrencyDecimals);
  } else {
    FloatToStrF(text, value, ffGeneral, Precision, 0);
  }
}

TCurrencyField::TCurrencyField(TComponent* owner) : TFloatField(owner) {
  SetDataType(ftCurrency);
  SetCurrency(true);
}

// --- TBCDField ---

TBCDField::TBCDField(TComponent* owner) : TNumericField(owner) {
  SetDataType(ftBCD);
  ValidChars = NumberChars(true, false);
  InitSize(4);
}

void TBCDField::SetCurrency(bool value) {
  currency_ = value;
  if (GetDataSet()) GetDataSet()->DataEvent(deLayoutChange, 0);
}

Currency TBCDField::ReadAsCurrency() const {
  Currency value{};
  return GetData(&value) ? value : Currency{};
}

void TBCDField::WriteAsCurrency(Currency value) {
  if ((MinValue.Value != 0 || MaxValue.Value != 0) && (value < MinValue || value > MaxValue))
    RangeError(static_cast<double>(value.Value) / Currency::Scale, static_cast<double>(MinValue.Value) / Currency::Scale,
               static_cast<double>(MaxValue.Value) / Currency::Scale);
  SetData(&value);
}

AnsiString TBCDField::ReadAsString() const { return IsNull() ? AnsiString() : CurrToStr(ReadAsCurrency()); }

void TBCDField::WriteAsString(const AnsiString& value) {
  if (value.empty()) return Clear();
  Currency parsed{};
  if (!TryStrToCurr(value, parsed)) DatabaseErrorFmt(dbtext::InvalidFloatValue, {value});
  WriteAsCurrency(parsed);
}

Integer TBCDField::ReadAsInteger() const { return static_cast<Integer>(ReadAsLargeInt()); }
void TBCDField::WriteAsInteger(Integer value) { WriteAsCurrency(Currency{static_cast<Int64>(value) * Currency::Scale}); }

Int64 TBCDField::ReadAsLargeInt() const {
  return Round(static_cast<Extended>(ReadAsCurrency().Value) / Currency::Scale);
}

void TBCDField::WriteAsLargeInt(Int64 value) { WriteAsCurrency(FloatToCurr(static_cast<Extended>(value))); }
double TBCDField::ReadAsFloat() const { return static_cast<double>(ReadAsCurrency().Value) / Currency::Scale; }

void TBCDField::WriteAsFloat(double value) {
  Currency converted{};
  if (!TryFloatToCurr(value, converted)) DatabaseErrorFmt(dbtext::FieldValueError, {GetDisplayName()});
  WriteAsCurrency(converted);
}

Variant TBCDField::ReadAsVariant() const { return Variant(ReadAsCurrency()); }

void TBCDField::GetText(AnsiString& text, bool displayText) const {
  Currency value{};
  if (!GetData(&value)) {
    text.clear();
    return;
  }
  const AnsiString& format = FormatFor(displayText);
  if (!format.empty()) text = FormatCurr(format, value);
  else if (currency_) text = CurrToStrF(value, displayText ? ffCurrency : ffFixed, CurrencyDecimals);
  else text = CurrToStr(value);
}

TFMTBCDField::TFMTBCDField(TComponent* owner) : TBCDField(owner) { SetDataType(ftFMTBcd); }

// --- TBooleanField ---

TBooleanField::TBooleanField(TComponent* owner) : TField(owner) { SetDataType(ftBoolean); }

void TBooleanField::SetDisplayValues(const AnsiString& value) {
  size_t semicolon = value.find(';');
  if (semicolon == AnsiString::npos) {
    trueText_ = value;
    falseText_.clear();
  } else {
    trueText_ = value.substr(0, semicolon);
    falseText_ = value.substr(semicolon + 1);
  }
  displayValues_ = value;
  if (GetDataSet()) GetDataSet()->DataEvent(deLayoutChange, 0);
}

bool TBooleanField::ReadAsBoolean() const {
  SmallInt value = 0;
  return GetData(&value) && value != 0;
}

void TBooleanField::WriteAsBoolean(bool value) {
  SmallInt stored = value ? -1 : 0;
  SetData(&stored);
}

AnsiString TBooleanField::ReadAsString() const {
  SmallInt value = 0;
  if (!GetData(&value)) return AnsiString();
  return value ? trueText_ : falseText_;
}

void TBooleanField::WriteAsString(const AnsiString& value) {
  if (value.empty()) return Clear();
  auto begins = [&](const AnsiString& text) {
    return value.size() <= text.size() && AnsiCompareText(value, text.substr(0, value.size())) == 0;
  };
  if (begins(falseText_)) WriteAsBoolean(false);
  else if (begins(trueText_)) WriteAsBoolean(true);
  else DatabaseErrorFmt(dbtext::InvalidBoolValue, {value});
}

// --- the date and time fields ---

TDateTimeField::TDateTimeField(TComponent* owner) : TField(owner) { SetDataType(ftDateTime); }

void TDateTimeField::SetDisplayFormat(const AnsiString& value) {
  displayFormat_ = value;
  if (GetDataSet()) GetDataSet()->DataEvent(deLayoutChange, 0);
}

bool TDateTimeField::ReadDateTime(TDateTime& value) const { return GetData(&value, false); }

TDateTime TDateTimeField::ReadAsDateTime() const {
  TDateTime value = 0;
  return ReadDateTime(value) ? value : 0;
}

void TDateTimeField::WriteAsDateTime(TDateTime value) { SetData(&value, false); }

AnsiString TDateTimeField::ReadAsString() const {
  AnsiString text;
  GetText(text, false);
  return text;
}

void TDateTimeField::WriteAsString(const AnsiString& value) {
  if (value.empty()) return Clear();
  TDateTime parsed = 0;
  bool ok = GetDataType() == ftDate   ? TryStrToDate(value, parsed)
            : GetDataType() == ftTime ? TryStrToTime(value, parsed)
                                      : TryStrToDateTime(value, parsed);
  if (!ok) DatabaseErrorFmt(dbtext::InvalidDateTime, {value});
  WriteAsDateTime(parsed);
}

void TDateTimeField::GetText(AnsiString& text, bool displayText) const {
  // One read tells both whether the field is null and its value.
  TDateTime value = 0;
  if (!ReadDateTime(value)) {
    text.clear();
    return;
  }
  static const AnsiString kDateAndTime;  // the empty format: date, and time when there is one
  const AnsiString& format = displayText && !displayFormat_.empty() ? displayFormat_
                             : GetDataType() == ftDate             ? ShortDateFormat
                             : GetDataType() == ftTime             ? LongTimeFormat
                                                                   : kDateAndTime;
  DateTimeToString(text, format, value);
}

TDateField::TDateField(TComponent* owner) : TDateTimeField(owner) { SetDataType(ftDate); }
TTimeField::TTimeField(TComponent* owner) : TDateTimeField(owner) { SetDataType(ftTime); }

TSQLTimeStampField::TSQLTimeStampField(TComponent* owner) : TDateTimeField(owner) { SetDataType(ftTimeStamp); }

bool TSQLTimeStampField::ReadDateTime(TDateTime& value) const {
  TSQLTimeStamp stamp;
  if (!GetData(&stamp)) return false;
  if (!TryEncodeDateTime(static_cast<Word>(stamp.Year), stamp.Month, stamp.Day, stamp.Hour, stamp.Minute, stamp.Second,
                         static_cast<Word>(stamp.Fractions), value))
    DatabaseErrorFmt(dbtext::FieldValueError, {GetDisplayName()});
  return true;
}

void TSQLTimeStampField::WriteAsDateTime(TDateTime value) {
  Word year, month, day, hour, minute, second, msec;
  DecodeDateTime(value, year, month, day, hour, minute, second, msec);
  TSQLTimeStamp stamp{static_cast<SmallInt>(year), month, day, hour, minute, second, msec};
  SetData(&stamp);
}

// --- the byte fields ---

TBytesField::TBytesField(TComponent* owner) : TField(owner) {
  SetDataType(ftBytes);
  InitSize(16);
}

bool TBytesField::ReadBytes(AnsiString& bytes) const {
  bytes.assign(static_cast<size_t>(GetSize()), '\0');
  return GetData(bytes.data());
}

void TBytesField::WriteBytes(const AnsiString& bytes) {
  AnsiString stored = bytes.substr(0, static_cast<size_t>(GetSize()));
  stored.resize(static_cast<size_t>(GetSize()), '\0');
  SetData(stored.data());
}

AnsiString TBytesField::ReadAsString() const {
  AnsiString bytes;
  return ReadBytes(bytes) ? bytes : AnsiString();
}

void TBytesField::WriteAsString(const AnsiString& value) { WriteBytes(value); }

Variant TBytesField::ReadAsVariant() const {
  AnsiString bytes;
  ReadBytes(bytes);
  Variant array = VarArrayCreate(0, static_cast<Integer>(bytes.size()) - 1, varByte);
  for (size_t i = 0; i < bytes.size(); ++i)
    array.PutElement(static_cast<Integer>(i), Variant(static_cast<unsigned char>(bytes[i])));
  return array;
}

void TBytesField::WriteAsVariant(const Variant& value) {
  if (!VarIsArray(value)) return WriteBytes(value.AsString());
  AnsiString bytes;
  for (Integer i = VarArrayLowBound(value, 1); i <= VarArrayHighBound(value, 1); ++i)
    bytes += static_cast<char>(value[i].AsByte());
  WriteBytes(bytes);
}

TVarBytesField::TVarBytesField(TComponent* owner) : TBytesField(owner) { SetDataType(ftVarBytes); }

bool TVarBytesField::ReadBytes(AnsiString& bytes) const {
  std::vector<char> buffer(static_cast<size_t>(GetDataSize()), '\0');
  if (!GetData(buffer.data())) {
    bytes.clear();
    return false;
  }
  Word length;
  std::memcpy(&length, buffer.data(), 2);
  length = static_cast<Word>(std::min<Integer>(length, GetSize()));
  bytes.assign(buffer.data() + 2, length);
  return true;
}

void TVarBytesField::WriteBytes(const AnsiString& bytes) {
  std::vector<char> buffer(static_cast<size_t>(GetDataSize()), '\0');
  Word length = static_cast<Word>(std::min<size_t>(bytes.size(), static_cast<size_t>(GetSize())));
  std::memcpy(buffer.data(), &length, 2);
  std::memcpy(buffer.data() + 2, bytes.data(), length);
  SetData(buffer.data());
}

// --- the BLOB fields ---

TBlobField::TBlobField(TComponent* owner) : TField(owner) { SetDataType(ftBlob); }

void TBlobField::SetBlobType(TFieldType value) {
  if (!IsBlobType(value)) DatabaseError(dbtext::InvalidFieldType, this);
  SetDataType(value);
}

Integer TBlobField::GetBlobSize() const {
  std::unique_ptr<TStream> stream = GetDataSet()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead);
  return static_cast<Integer>(stream->GetSize());
}

AnsiString TBlobField::ReadAsString() const { return ReadBytes(); }
void TBlobField::WriteAsString(const AnsiString& value) { WriteBytes(value); }

AnsiString TBlobField::ReadBytes() const {
  if (!GetDataSet()) DatabaseErrorFmt(dbtext::DataSetMissing, {GetDisplayName()});
  return GetDataSet()->ReadBlobBytes(const_cast<TBlobField*>(this));
}

void TBlobField::AppendBytes(AnsiString& out) const {
  if (!GetDataSet()) DatabaseErrorFmt(dbtext::DataSetMissing, {GetDisplayName()});
  GetDataSet()->AppendBlobBytes(const_cast<TBlobField*>(this), out);
}

void TBlobField::WriteBytes(const AnsiString& bytes) {
  if (!GetDataSet()) DatabaseErrorFmt(dbtext::DataSetMissing, {GetDisplayName()});
  std::unique_ptr<TStream> stream = GetDataSet()->CreateBlobStream(this, bmWrite);
  if (!bytes.empty()) stream->WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
}

void TBlobField::LoadFromStream(TStream& source) {
  AnsiString bytes(static_cast<size_t>(source.GetSize()), '\0');
  source.SetPosition(0);
  if (!bytes.empty()) source.ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  WriteBytes(bytes);
}

void TBlobField::SaveToStream(TStream& dest) const {
  AnsiString bytes = ReadBytes();
  if (!bytes.empty()) dest.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
}

void TBlobField::GetText(AnsiString& text, bool) const {
  // Written in place: every cell of a BLOB column shows one of two texts.
  // (The kind names are short enough to stay inside a string's own storage.)
  text.assign(1, '(');
  text += IsNull() ? AnsiString(KindName()) : UpperCase(KindName());
  text += ')';
}

TMemoField::TMemoField(TComponent* owner) : TBlobField(owner) { SetDataType(ftMemo); }
TFmtMemoField::TFmtMemoField(TComponent* owner) : TMemoField(owner) { SetDataType(ftFmtMemo); }
TGraphicField::TGraphicField(TComponent* owner) : TBlobField(owner) { SetDataType(ftGraphic); }

TWideMemoField::TWideMemoField(TComponent* owner) : TMemoField(owner) { SetDataType(ftWideMemo); }

WideString TWideMemoField::ReadAsWideString() const {
  const AnsiString bytes = ReadBytes();
  // A stray odd byte is no code unit: it is left out rather than read past.
  WideString text(bytes.size() / sizeof(char16_t), u'\0');
  if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * sizeof(char16_t));
  return text;
}

void TWideMemoField::WriteAsWideString(const WideString& value) {
  WriteBytes(AnsiString(reinterpret_cast<const char*>(value.data()), value.size() * sizeof(char16_t)));
}

AnsiString TWideMemoField::ReadAsString() const { return WideToAnsi(ReadAsWideString()); }
void TWideMemoField::WriteAsString(const AnsiString& value) { WriteAsWideString(AnsiToWide(value)); }
