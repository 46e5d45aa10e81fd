#include "platform/data/params.h"

#include "platform/classes/filer.h"

#include "platform/data/db_consts.h"
#include "platform/data/db_error.h"
#include "platform/data/field.h"
#include "platform/rtl/strings.h"

namespace {

// The variant kind a parameter of a field type holds.
TVarType VarTypeOfField(TFieldType type) {
  switch (type) {
    case ftString: case ftFixedChar: case ftMemo: case ftFmtMemo: case ftBlob: case ftGraphic: case ftGuid:
      return varString;
    case ftWideString: return varOleStr;
    case ftSmallint: return varSmallint;
    case ftWord: return varWord;
    case ftInteger: case ftAutoInc: return varInteger;
    case ftLargeint: return varInt64;
    case ftBoolean: return varBoolean;
    case ftFloat: return varDouble;
    case ftCurrency: case ftBCD: case ftFMTBcd: return varCurrency;
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: return varDate;
    default: return varEmpty;
  }
}

TFieldType FieldTypeOfVar(TVarType type) {
  switch (type) {
    case varSmallint: case varShortInt: case varByte: return ftSmallint;
    case varWord: return ftWord;
    case varInteger: case varLongWord: return ftInteger;
    case varInt64: return ftLargeint;
    case varSingle: case varDouble: return ftFloat;
    case varCurrency: return ftCurrency;
    case varDate: return ftDateTime;
    case varBoolean: return ftBoolean;
    case varString: return ftString;
    case varOleStr: return ftWideString;
    default: return ftUnknown;
  }
}

bool EndsParamName(char c) {
  switch (c) {
    case ' ': case '\t': case '\r': case '\n': case ',': case ';': case '(': case ')': case '*': case '/':
    case '+': case '-': case '=': case '<': case '>': case '|': case '^': case '&': case '!': case '[':
    case ']': case '%': case ':': case '\'': case '"': case '`': case '.':
      return true;
    default:
      return false;
  }
}

}  // namespace

TParam::TParam(TCollection* collection) : TCollectionItem(collection) {}

void TParam::SetDataType(TFieldType value) {
  dataType_ = value;
  TVarType vt = VarTypeOfField(value);
  if (vt == varEmpty || VarIsNull(value_) || VarIsEmpty(value_)) return;
  try {
    value_ = VarAsType(value_, vt);
  } catch (const EVariantError&) {
    value_ = Null();
  }
}

void TParam::SetValue(const Variant& value) {
  if (dataType_ == ftUnknown) dataType_ = FieldTypeOfVar(VarType(value));
  value_ = value;
  bound_ = true;
}

void TParam::Clear() {
  value_ = Null();
  bound_ = false;
}

void TParam::SetTyped(TFieldType type, Variant value) {
  dataType_ = type;
  value_ = std::move(value);
  bound_ = true;
}

AnsiString TParam::GetAsString() const { return IsNull() ? AnsiString() : value_.AsString(); }
void TParam::SetAsString(const AnsiString& value) { SetTyped(ftString, value); }
Integer TParam::GetAsInteger() const { return IsNull() ? 0 : value_.AsInteger(); }
void TParam::SetAsInteger(Integer value) { SetTyped(ftInteger, value); }
Int64 TParam::GetAsLargeInt() const { return IsNull() ? 0 : value_.AsInt64(); }
void TParam::SetAsLargeInt(Int64 value) { SetTyped(ftLargeint, Variant(static_cast<long long>(value))); }
void TParam::SetAsSmallInt(SmallInt value) { SetTyped(ftSmallint, value); }
void TParam::SetAsWord(Word value) { SetTyped(ftWord, value); }
double TParam::GetAsFloat() const { return IsNull() ? 0 : value_.AsDouble(); }
void TParam::SetAsFloat(double value) { SetTyped(ftFloat, value); }
Currency TParam::GetAsCurrency() const { return IsNull() ? Currency{} : value_.AsCurrency(); }
void TParam::SetAsCurrency(Currency value) { SetTyped(ftCurrency, value); }
void TParam::SetAsBCD(Currency value) { SetTyped(ftBCD, value); }
bool TParam::GetAsBoolean() const { return IsNull() ? false : value_.AsBoolean(); }
void TParam::SetAsBoolean(bool value) { SetTyped(ftBoolean, value); }
TDateTime TParam::GetAsDateTime() const { return IsNull() ? 0 : value_.AsDateTime(); }
void TParam::SetAsDateTime(TDateTime value) { SetTyped(ftDateTime, VarFromDateTime(value)); }
void TParam::SetAsDate(TDateTime value) { SetTyped(ftDate, VarFromDateTime(value)); }
void TParam::SetAsTime(TDateTime value) { SetTyped(ftTime, VarFromDateTime(value)); }
void TParam::SetAsMemo(const AnsiString& value) { SetTyped(ftMemo, value); }
void TParam::SetAsBlob(const AnsiString& value) { SetTyped(ftBlob, value); }
WideString TParam::GetAsWideString() const { return IsNull() ? WideString() : value_.AsWideString(); }
void TParam::SetAsWideString(const WideString& value) { SetTyped(ftWideString, value); }

void TParam::AssignField(TField* field) {
  if (!field) return;
  if (Name.empty()) Name = field->GetFieldName();
  AssignFieldValue(field, field->GetValue());
}

void TParam::AssignFieldValue(TField* field, const Variant& value) {
  if (!field) return;
  dataType_ = field->GetDataType();
  Size = field->GetSize();
  value_ = value;
  bound_ = true;
}

void TParam::Assign(TPersistent* source) {
  if (auto* field = dynamic_cast<TField*>(source)) return AssignField(field);
  auto* other = dynamic_cast<TParam*>(source);
  if (!other) return TCollectionItem::Assign(source);
  Name = other->Name;
  ParamType = other->ParamType;
  Size = other->Size;
  Precision = other->Precision;
  NumericScale = other->NumericScale;
  dataType_ = other->dataType_;
  value_ = other->value_;
  bound_ = other->bound_;
}

TParams::TParams() : TCollection(ItemClassOf<TParam>()) {}
TParams::TParams(TPersistent* owner) : TCollection(ItemClassOf<TParam>()), owner_(owner) {}

TParam* TParams::CreateParam(TFieldType type, const AnsiString& name, TParamType paramType) {
  auto* param = static_cast<TParam*>(Add());
  param->Name = name;
  param->ParamType = paramType;
  param->SetDataType(type);
  return param;
}

void TParams::AddParam(TParam* value) { value->SetCollection(this); }
void TParams::RemoveParam(TParam* value) { value->SetCollection(nullptr); }

TParam* TParams::FindParam(const AnsiString& name) const {
  for (Integer i = 0; i < Count(); ++i)
    if (SameText(Items(i)->Name, name)) return Items(i);
  return nullptr;
}

TParam* TParams::ParamByName(const AnsiString& name) const {
  TParam* param = FindParam(name);
  if (!param) {
    auto* component = dynamic_cast<TComponent*>(owner_);
    DatabaseErrorFmt(dbtext::ParameterNotFound, {name}, component);
  }
  return param;
}

std::vector<TParam*> TParams::GetParamList(const AnsiString& names) const {
  std::vector<TParam*> list;
  size_t start = 0;
  while (start <= names.size()) {
    size_t end = names.find(';', start);
    if (end == AnsiString::npos) end = names.size();
    AnsiString name = Trim(std::string_view(names).substr(start, end - start));
    if (!name.empty()) list.push_back(ParamByName(name));
    start = end + 1;
  }
  return list;
}

Variant TParams::GetParamValues(const AnsiString& names) const {
  std::vector<TParam*> list = GetParamList(names);
  if (list.size() == 1) return list[0]->GetValue();
  Variant values = VarArrayCreate(0, static_cast<Integer>(list.size()) - 1, varVariant);
  for (size_t i = 0; i < list.size(); ++i) values.PutElement(static_cast<Integer>(i), list[i]->GetValue());
  return values;
}

void TParams::SetParamValues(const AnsiString& names, const Variant& values) {
  std::vector<TParam*> list = GetParamList(names);
  if (list.size() == 1 && !VarIsArray(values)) return list[0]->SetValue(values);
  for (size_t i = 0; i < list.size(); ++i) list[i]->SetValue(values[VarArrayLowBound(values, 1) + static_cast<Integer>(i)]);
}

void TParams::AssignValues(TParams* source) {
  for (Integer i = 0; i < source->Count(); ++i)
    if (TParam* own = FindParam(source->Items(i)->Name)) own->Assign(source->Items(i));
}

bool TParams::IsEqual(TParams* other) const {
  if (Count() != other->Count()) return false;
  for (Integer i = 0; i < Count(); ++i) {
    TParam* a = Items(i);
    TParam* b = other->Items(i);
    if (!SameText(a->Name, b->Name) || a->GetDataType() != b->GetDataType() || a->ParamType != b->ParamType ||
        VarType(a->GetValue()) != VarType(b->GetValue()) || a->GetValue() != b->GetValue())
      return false;
  }
  return true;
}

AnsiString TParams::ParseSQL(const AnsiString& sql, bool doCreate) {
  if (doCreate) Clear();
  AnsiString result;
  result.reserve(sql.size());
  char literal = 0;  // the quote of the literal being copied; 0 outside literals
  size_t i = 0;
  while (i < sql.size()) {
    char c = sql[i];
    if (literal) {
      result += c;
      if (c == literal) literal = 0;
      ++i;
    } else if (c == '\'' || c == '"' || c == '`') {
      literal = c;
      result += c;
      ++i;
    } else if (c == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {
      result += ':';
      i += 2;
    } else if (c == ':' && i + 1 < sql.size() && sql[i + 1] == '"') {
      size_t close = sql.find('"', i + 2);
      if (close == AnsiString::npos) close = sql.size();
      if (doCreate) CreateParam(ftUnknown, sql.substr(i + 2, close - i - 2), ptUnknown);
      result += '?';
      i = close + 1;
    } else if (c == ':' && i + 1 < sql.size() && !EndsParamName(sql[i + 1])) {
      size_t end = i + 1;
      while (end < sql.size() && !EndsParamName(sql[end])) ++end;
      if (doCreate) CreateParam(ftUnknown, sql.substr(i + 1, end - i - 1), ptUnknown);
      result += '?';
      i = end;
    } else {
      result += c;
      ++i;
    }
  }
  return result;
}

void DefineParamData(TFiler& filer, TParams* params) {
  filer.DefineProperty(
      "ParamData", [params](TReader& reader) { reader.ReadCollection(params); },
      [params](TWriter& writer) { writer.WriteCollection(params); }, params->Count() > 0);
}
