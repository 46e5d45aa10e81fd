// The field classes, one per kind of stored value, with their native buffer layouts:
//
//   TStringField      ftString     Size bytes of GBK text + a 0 byte
//   TWideStringField  ftWideString (Size + 1) UTF-16 units, 0-terminated
//   TGuidField        ftGuid       a TStringField of 38 bytes: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
//   TSmallintField    ftSmallint   int16          TWordField     ftWord     uint16
//   TIntegerField     ftInteger    int32          TAutoIncField  ftAutoInc  int32
//   TLargeintField    ftLargeint   int64          TBooleanField  ftBoolean  int16 (0 or -1)
//   TFloatField       ftFloat      double         TCurrencyField ftCurrency double
//   TBCDField         ftBCD        Currency (int64 × 10000)
//   TFMTBCDField      ftFMTBcd     Currency (int64 × 10000)
//   TDateField        ftDate       int32 days since 0001-01-01 (day 1)
//   TTimeField        ftTime       int32 milliseconds since midnight
//   TDateTimeField    ftDateTime   double milliseconds since 0001-01-01
//   TSQLTimeStampField ftTimeStamp TSQLTimeStamp
//   TBytesField       ftBytes      Size bytes     TVarBytesField ftVarBytes uint16 length + Size bytes
//   TBlobField        ftBlob, TMemoField ftMemo, TGraphicField ftGraphic, TFmtMemoField
//                     ftFmtMemo, TWideMemoField ftWideMemo: no record bytes; the value is read
//                     and written through the dataset's blob streams (a wide memo's bytes are
//                     its UTF-16 code units).
// The C++ form (GetData with nativeFormat false) is a TDateTime for the three date and
// time types and a WideString object for ftWideString; the native layout elsewhere.
#pragma once

#include "platform/data/field.h"

// Creates a field of the class registered for type; nullptr for types without one.
TField* CreateFieldOfType(TFieldType type, TComponent* owner);

class TStringField : public TField {
 public:
  explicit TStringField(TComponent* owner);
  Integer GetDataSize() const override { return GetSize() + 1; }
  bool IsSizeRequired() const override { return true; }
  // Blank-padded fixed-length text (trailing blanks are trimmed when read unless set).
  bool FixedChar = false;

 protected:
  AnsiString ReadAsString() const override;
  void WriteAsString(const AnsiString& value) override;
  Integer ReadAsInteger() const override;
  void WriteAsInteger(Integer value) override;
  Int64 ReadAsLargeInt() const override;
  void WriteAsLargeInt(Int64 value) override;
  double ReadAsFloat() const override;
  void WriteAsFloat(double value) override;
  bool ReadAsBoolean() const override;
  void WriteAsBoolean(bool value) override;
  TDateTime ReadAsDateTime() const override;
  void WriteAsDateTime(TDateTime value) override;
  Variant ReadAsVariant() const override;
  void WriteAsVariant(const Variant& value) override;
  bool CheckTypeSize(Integer value) const override { return value >= 0; }
  Integer GetDefaultWidth() const override { return GetSize(); }
  void GetText(AnsiString& text, bool displayText) const override;
};

class TWideStringField : public TStringField {
 public:
  explicit TWideStringField(TComponent* owner);
  Integer GetDataSize() const override { return (GetSize() + 1) * 2; }

 protected:
  AnsiString ReadAsString() const override;
  void WriteAsString(const AnsiString& value) override;
  WideString ReadAsWideString() const override;
  void WriteAsWideString(const WideString& value) override;
  Variant ReadAsVariant() const override;
  void WriteAsVariant(const Variant& value) override;
};

class TGuidField : public TStringField {
 public:
  explicit TGuidField(TComponent* owner);

 protected:
  // Raises EDatabaseError "'%s' is not a valid GUID value" for anything but a GUID text.
  void WriteAsString(const AnsiString& value) override;
  bool CheckTypeSize(Integer value) const override { return value == 38; }
};

class TNumericField : public TField {
 public:
  explicit TNumericField(TComponent* owner);
  // Formats of FormatFloat for display and editing (edit falls back to display).
  AnsiString GetDisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(const AnsiString& value);
  AnsiString GetEditFormat() const { return editFormat_; }
  void SetEditFormat(const AnsiString& value);

 protected:
  // The format for display or editing; empty when none applies.
  const AnsiString& FormatFor(bool displayText) const {
    return displayText || editFormat_.empty() ? displayFormat_ : editFormat_;
  }

 private:
  AnsiString displayFormat_;
  AnsiString editFormat_;
};

// The integer fields: a range (MinValue..MaxValue, both 0: the type's range) is checked
// on every write.
class TIntegerField : public TNumericField {
 public:
  explicit TIntegerField(TComponent* owner);
  Integer GetDataSize() const override { return 4; }
  Int64 MinValue = 0;
  Int64 MaxValue = 0;

 protected:
  AnsiString ReadAsString() const override;
  void WriteAsString(const AnsiString& value) override;
  Integer ReadAsInteger() const override;
  void WriteAsInteger(Integer value) override;
  Int64 ReadAsLargeInt() const override;
  void WriteAsLargeInt(Int64 value) override;
  double ReadAsFloat() const override;
  void WriteAsFloat(double value) override;
  bool ReadAsBoolean() const override { return ReadAsLargeInt() != 0; }
  void WriteAsBoolean(bool value) override { WriteAsLargeInt(value ? 1 : 0); }
  Variant ReadAsVariant() const override;
  void WriteAsVariant(const Variant& value) override;
  void GetText(AnsiString& text, bool displayText) const override;
  Integer GetDefaultWidth() const override { return TypeMax > 2147483647LL ? 15 : TypeMax > 65535 ? 11 : 6; }

  // The stored value; false when null.
  virtual bool ReadInt(Int64& value) const;
  virtual void WriteInt(Int64 value);
  Int64 TypeMin = -2147483648LL;
  Int64 TypeMax = 2147483647LL;
};

class TSmallintField : public TIntegerField {
 public:
  explicit TSmallintField(TComponent* owner);
  Integer GetDataSize() const override { return 2; }

 protected:
  bool ReadInt(Int64& value) const override;
  void WriteInt(Int64 value) override;
  Variant ReadAsVariant() const override;
};

class TWordField : public TIntegerField {
 public:
  explicit TWordField(TComponent* owner);
  Integer GetDataSize() const override { return 2; }

 protected:
  bool ReadInt(Int64& value) const override;
  void WriteInt(Int64 value) override;
  Variant ReadAsVariant() const override;
};

class TAutoIncField : public TIntegerField {
 public:
  explicit TAutoIncField(TComponent* owner);
};

class TLargeintField : public TIntegerField {
 public:
  explicit TLargeintField(TComponent* owner);
  Integer GetDataSize() const override { return 8; }

 protected:
  Integer ReadAsInteger() const override;
  bool ReadInt(Int64& value) const override;
  void WriteInt(Int64 value) override;
  Variant ReadAsVariant() const override;
};

class TFloatField : public TNumericField {
 public:
  explicit TFloatField(TComponent* owner);
  Integer GetDataSize() const override { return 8; }
  // Shown in the currency format.
  bool GetCurrency() const { return currency_; }
  void SetCurrency(bool value);
  Integer Precision = 15;  // significant digits of the general format
  double MinValue = 0;     // both 0: no range
  double MaxValue = 0;

 protected:
  AnsiString ReadAsString() const override;
  void WriteAsString(const AnsiString& value) override;
  Integer ReadAsInteger() const override;
  void WriteAsInteger(Integer value) override { WriteAsFloat(value); }
  Int64 ReadAsLargeInt() const override;
  void WriteAsLargeInt(Int64 value) override { WriteAsFloat(static_cast<double>(value)); }
  double ReadAsFloat() const override;
  void WriteAsFloat(double value) override;
  Variant ReadAsVariant() const override;
  void WriteAsVariant(const Variant& value) override { WriteAsFloat(value.AsDouble()); }
  void GetText(AnsiString& text, bool displayText) const override;

 private:
  bool currency_ = false;
};

class TCurrencyField : public TFloatField {
 public:
  explicit TCurrencyField(TComponent* owner);
};

class TBCDField : public TNumericField {
 public:
  explicit TBCDField(TComponent* owner);
  Integer GetDataSize() const override { return 8; }
  void SetPrecisionFromDef(Integer value) override { Precision = value; }
  // Shown in the currency format.
  bool GetCurrency() const { return currency_; }
  void SetCurrency(bool value);
  Integer Precision = 0;   // total digits; 0: any
  ::Currency MinValue{};   // both 0: no range
  ::Currency MaxValue{};

 protected:
  AnsiString ReadAsString() const override;
  void WriteAsString(const AnsiString& value) override;
  Integer ReadAsInteger() const override;
  void WriteAsInteger(Integer value) override;
  Int64 ReadAsLargeInt() const override;
  void WriteAsLargeInt(Int64 value) override;
  double ReadAsFloat() const override;
  void WriteAsFloat(double value) override;
  ::Currency ReadAsCurrency() const override;
  void WriteAsCurrency(::Currency value) override;
  Variant ReadAsVariant() const override;
  void WriteAsVariant(const Variant& value) override { WriteAsCurrency(value.AsCurrency()); }
  void GetText(AnsiString& text, bool displayText) const override;
  bool CheckTypeSize(Integer value) const override { return value >= 0 && value <= 4; }

 private:
  bool currency_ = false;
};

class TFMTBCDField : public TBCDField {
 public:
  explicit TFMTBCDField(TComponent* owner);
};

class TBooleanField : public TField {
 public:
  explicit TBooleanField(TComponent* owner);
  Integer GetDataSize() const override { return 2; }
  // "True;False": the texts of the two values.
  AnsiString GetDisplayValues() const { return displayValues_; }
  void SetDisplayValues(const AnsiString& value);

 protected:
  AnsiString ReadAsString() const override;
  // Empty clears; otherwise the text must begin either value's text (any case), else
  // EDatabaseError "'%s' is not a valid boolean value".
  void WriteAsString(const AnsiString& value) override;
  bool ReadAsBoolean() const override;
  void WriteAsBoolean(bool value) override;
  Integer ReadAsInteger() const override { return ReadAsBoolean() ? 1 : 0; }
  void WriteAsInteger(Integer value) override { WriteAsBoolean(value != 0); }
  Variant ReadAsVariant() const override { return Variant(ReadAsBoolean()); }
  void WriteAsVariant(const Variant& value) override { WriteAsBoolean(value.AsBoolean()); }
  Integer GetDefaultWidth() const override { return 5; }

 private:
  AnsiString displayValues_ = "True;False";
  AnsiString trueText_ = "True";
  AnsiString falseText_ = "False";
};

class TDateTimeField : public TField {
 public:
  explicit TDateTimeField(TComponent* owner);
  Integer GetDataSize() const override { return 8; }
  // A FormatDateTime format for display; empty: the type's standard format.
  AnsiString GetDisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(const AnsiString& value);

 protected:
  AnsiString ReadAsString() const override;
  void WriteAsString(const AnsiString& value) override;
  double ReadAsFloat() const override { return ReadAsDateTime(); }
  void WriteAsFloat(double value) override { WriteAsDateTime(value); }
  TDateTime ReadAsDateTime() const override;
  void WriteAsDateTime(TDateTime value) override;
  // The value as a TDateTime; false when the field is null.
  virtual bool ReadDateTime(TDateTime& value) const;
  Variant ReadAsVariant() const override { return VarFromDateTime(ReadAsDateTime()); }
  void WriteAsVariant(const Variant& value) override { WriteAsDateTime(value.AsDateTime()); }
  void GetText(AnsiString& text, bool displayText) const override;
  Integer GetDefaultWidth() const override { return GetDataType() == ftDate || GetDataType() == ftTime ? 10 : 18; }

 private:
  AnsiString displayFormat_;
};

class TDateField : public TDateTimeField {
 public:
  explicit TDateField(TComponent* owner);
  Integer GetDataSize() const override { return 4; }
};

class TTimeField : public TDateTimeField {
 public:
  explicit TTimeField(TComponent* owner);
  Integer GetDataSize() const override { return 4; }
};

class TSQLTimeStampField : public TDateTimeField {
 public:
  explicit TSQLTimeStampField(TComponent* owner);
  Integer GetDataSize() const override { return sizeof(TSQLTimeStamp); }

 protected:
  bool ReadDateTime(TDateTime& value) const override;
  void WriteAsDateTime(TDateTime value) override;
};

class TBytesField : public TField {
 public:
  explicit TBytesField(TComponent* owner);
  Integer GetDataSize() const override { return GetSize(); }
  bool IsSizeRequired() const override { return true; }

 protected:
  // The bytes as they are (a string of bytes); a Variant array of bytes.
  AnsiString ReadAsString() const override;
  void WriteAsString(const AnsiString& value) override;
  Variant ReadAsVariant() const override;
  void WriteAsVariant(const Variant& value) override;
  bool CheckTypeSize(Integer value) const override { return value >= 0; }
  // The stored bytes; false when null.
  virtual bool ReadBytes(AnsiString& bytes) const;
  virtual void WriteBytes(const AnsiString& bytes);
};

class TVarBytesField : public TBytesField {
 public:
  explicit TVarBytesField(TComponent* owner);
  Integer GetDataSize() const override { return GetSize() + 2; }

 protected:
  bool ReadBytes(AnsiString& bytes) const override;
  void WriteBytes(const AnsiString& bytes) override;
};

class TBlobField : public TField {
 public:
  explicit TBlobField(TComponent* owner);
  bool IsBlob() const override { return true; }
  // The BLOB kind the field stands for (ftBlob, ftMemo, ftOraClob, ftParadoxOle...); a type
  // that is no BLOB raises EDatabaseError "Invalid field type".
  void SetBlobType(TFieldType value);
  Integer GetBlobSize() const;
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;
  // The stored bytes appended to out: a writer of many values spares a string per value.
  void AppendBytes(AnsiString& out) const;

 protected:
  AnsiString ReadAsString() const override;
  void WriteAsString(const AnsiString& value) override;
  Variant ReadAsVariant() const override { return Variant(ReadAsString()); }
  void WriteAsVariant(const Variant& value) override { WriteAsString(value.AsString()); }
  // "(MEMO)" for a value, "(Memo)" for null: grids show the kind, not the content.
  void GetText(AnsiString& text, bool displayText) const override;
  bool CheckTypeSize(Integer value) const override { return value >= 0; }
  // The stored bytes as they are, whatever the field makes of them as text.
  AnsiString ReadBytes() const;
  void WriteBytes(const AnsiString& bytes);
  // The kind's name in the text ("Blob", "Memo", ...).
  virtual const char* KindName() const { return "Blob"; }
};

class TMemoField : public TBlobField {
 public:
  explicit TMemoField(TComponent* owner);

 protected:
  const char* KindName() const override { return "Memo"; }
};

class TFmtMemoField : public TMemoField {
 public:
  explicit TFmtMemoField(TComponent* owner);

 protected:
  const char* KindName() const override { return "FmtMemo"; }
};

// A memo whose stored bytes are UTF-16 code units. Its text accessors speak the program's
// text (and wide text) and convert; the blob streams, LoadFromStream and SaveToStream keep
// the stored bytes as they are.
class TWideMemoField : public TMemoField {
 public:
  explicit TWideMemoField(TComponent* owner);

 protected:
  AnsiString ReadAsString() const override;
  void WriteAsString(const AnsiString& value) override;
  WideString ReadAsWideString() const override;
  void WriteAsWideString(const WideString& value) override;
  Variant ReadAsVariant() const override { return Variant(ReadAsWideString()); }
  void WriteAsVariant(const Variant& value) override { WriteAsWideString(value.AsWideString()); }
  const char* KindName() const override { return "WideMemo"; }
};

class TGraphicField : public TBlobField {
 public:
  explicit TGraphicField(TComponent* owner);

 protected:
  const char* KindName() const override { return "Graphic"; }
};
