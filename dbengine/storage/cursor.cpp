#include "dbengine/storage/cursor.h"

#include <algorithm>
#include <cstring>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/memory_manager.h"
#include "dbengine/storage/field_manager.h"
#include "platform/rtl/consts.h"
#include "platform/rtl/exceptions.h"

TABSExpressionBinder ExpressionBinder = nullptr;

namespace {
constexpr const char* kInvalidFieldNo = "Invalid field number - FieldNo = %d, FieldCount = %d";

[[noreturn, gnu::noinline, gnu::cold]] void RaiseInvalidFieldNo(Integer fieldNo, Integer count, Integer code) {
  throw EABSException(code, kInvalidFieldNo, {fieldNo, count});
}

inline void CheckFieldNo(Integer fieldNo, Integer count, Integer code) {
  if (fieldNo < 0 || fieldNo >= count) [[unlikely]]
    RaiseInvalidFieldNo(fieldNo, count, code);
}

bool IsNullBit(const Byte* record, Integer bit) { return GetBufferBit(bit, record); }

// Bytes of text in a string field, terminator included, within its size.
Integer TextBytes(const Byte* data, Integer size, bool wide) {
  if (wide) {
    for (Integer i = 0; i + 1 < size; i += 2)
      if (data[i] == 0 && data[i + 1] == 0) return i + 2;
  } else {
    for (Integer i = 0; i < size; ++i)
      if (data[i] == 0) return i + 1;
  }
  return size;
}

static_assert(sizeof(long double) >= 10, "EXTENDED values need the x87 80-bit format");
}  // namespace

TABSCursor::TABSCursor() = default;

TABSIndexPositionCache& TABSCursor::PositionCache() {
  if (!positionCache_) positionCache_ = std::make_unique<TABSIndexPositionCache>();
  return *positionCache_;
}

TABSCursor::~TABSCursor() = default;

void TABSCursor::RenameField(const AnsiString& oldName, const AnsiString& newName) {
  const Integer i = TableFieldDefs.IndexOfName(oldName);
  if (i < 0) throw EABSException(30345, "Field '%s' not found", {oldName});
  const Integer taken = TableFieldDefs.IndexOfName(newName);
  // The field's own name in other letter case is a rename, not a clash.
  if (taken >= 0 && taken != i)
    throw EABSException(30346, "Cannot rename field '%s'. Field '%s' already exists", {oldName, newName});
  TableFieldDefs.Own(i)->Name = newName;
}

void TABSCursor::FreeRecordBuffer(Byte*& buffer) {
  void* p = buffer;
  MemoryManager.FreeAndNillMem(p);
  buffer = nullptr;
}

void TABSCursor::SetIndexName(const AnsiString& name) {
  IndexName = name;
  const TABSIndexDef* def = IndexDefs.FindByName(name);
  const Integer id = def ? def->ObjectId : -1;
  // The bitmap's numbering follows the index.
  if (id != IndexID) InvalidateRecordBitmap();
  IndexID = id;
}

void TABSCursor::SetRecordSizes() {
  const Integer count = TableFieldDefs.Count();
  FirstFieldOffset = count > 0 ? TableFieldDefs.GetFieldDef(0)->MemoryOffset : 0;
  const TABSFieldDef* last = count > 0 ? TableFieldDefs.GetFieldDef(count - 1) : nullptr;
  // The sizes are 32-bit and a buffer is D + 7 bytes: a layout past that is refused rather
  // than wrapped round into a short buffer that writes would overrun.
  const Int64 end = last ? static_cast<Int64>(last->MemoryOffset) + last->MemorySize : 0;
  if (end + 7 > 0x7FFFFFFF) throw EIntOverflow(rtlmsg::SIntOverflow);
  RecordDataSize = static_cast<Integer>(end);
  RecordIdOffset = RecordDataSize;
  RawRecordSize = RecordDataSize + 6;
  RecordBufferSize = CompareSize = BookmarkSize = RecordDataSize + 7;
}

bool TABSCursor::ReadFieldByNumber(Integer fieldNo, const Byte* record, void* dest) const {
  CheckFieldNo(fieldNo, FieldDefs.Count(), 10005);
  return ReadRecordField(FieldDefs.GetFieldDef(fieldNo)->FieldNo, TableFieldDefs, dest, record);
}

void TABSCursor::WriteFieldByNumber(Integer fieldNo, const void* source, Byte* record) const {
  CheckFieldNo(fieldNo, FieldDefs.Count(), 10006);
  WriteRecordField(FieldDefs.GetFieldDef(fieldNo)->FieldNo, TableFieldDefs, source, record);
}

bool TABSCursor::ReadsRecordBytes(Byte advancedType) {
  return advancedType != atShortInt && advancedType != atCardinal && advancedType != atSingle &&
         advancedType != atExtended && !IsBlobAdvancedDataType(advancedType);
}

bool TABSCursor::ReadRecordField(Integer fieldNo, const TABSFieldDefs& defs, void* dest, const Byte* record) const {
  CheckFieldNo(fieldNo, defs.Count(), 10000);
  if (!record) throw EABSException(10003, "Nil pointer occured");
  if (IsNullBit(record, fieldNo)) return false;
  const TABSFieldDef* f = defs.GetFieldDef(fieldNo);
  // A nil destination asks only whether the field holds a value: the answer, not an error.
  if (!dest || IsBlobAdvancedDataType(f->AdvancedType)) return true;
  // The copy below stays inside the field's own bytes of a checked buffer: it has no failure
  // of its own to report as a field-data error.
  const Byte* data = record + f->MemoryOffset;
  switch (f->AdvancedType) {
    case atShortInt: {
      const SmallInt v = static_cast<ShortInt>(data[0]);
      std::memcpy(dest, &v, sizeof v);
      break;
    }
    case atCardinal: {
      Cardinal c;
      std::memcpy(&c, data, 4);
      const Int64 v = c;
      std::memcpy(dest, &v, sizeof v);
      break;
    }
    case atSingle: {
      float s;
      std::memcpy(&s, data, 4);
      const double v = s;
      std::memcpy(dest, &v, sizeof v);
      break;
    }
    case atExtended: {
      long double e = 0;
      std::memcpy(&e, data, 10);
      const double v = static_cast<double>(e);
      std::memcpy(dest, &v, sizeof v);
      break;
    }
    default:
      std::memcpy(dest, data, static_cast<std::size_t>(f->MemorySize));
  }
  return true;
}

void TABSCursor::WriteRecordField(Integer fieldNo, const TABSFieldDefs& defs, const void* source, Byte* record) const {
  CheckFieldNo(fieldNo, defs.Count(), 10004);
  const TABSFieldDef* f = defs.GetFieldDef(fieldNo);
  const auto* src = static_cast<const Byte*>(source);
  const bool ansi = f->BaseType == btChar || f->BaseType == btString;
  const bool wide = f->BaseType == btWideChar || f->BaseType == btWideString;
  if (!src || (ansi && src[0] == 0) || (wide && src[0] == 0 && src[1] == 0)) {
    SetBufferBit(true, fieldNo, record);
    return;
  }
  SetBufferBit(false, fieldNo, record);
  Byte* data = record + f->MemoryOffset;
  switch (f->AdvancedType) {
    case atShortInt: {
      SmallInt v;
      std::memcpy(&v, src, sizeof v);
      data[0] = static_cast<Byte>(v);
      break;
    }
    case atCardinal: {
      Int64 v;
      std::memcpy(&v, src, sizeof v);
      const auto c = static_cast<Cardinal>(v);
      std::memcpy(data, &c, 4);
      break;
    }
    case atSingle: {
      double v;
      std::memcpy(&v, src, sizeof v);
      const auto s = static_cast<float>(v);
      std::memcpy(data, &s, 4);
      break;
    }
    case atExtended: {
      double v;
      std::memcpy(&v, src, sizeof v);
      const long double e = v;
      std::memcpy(data, &e, 10);
      break;
    }
    default:
      std::memcpy(data, src, static_cast<std::size_t>(f->MemorySize));
  }
}

bool TABSCursor::SameBufferBytes(const void* a, const void* b, Integer length) {
  if (!a) throw EABSException(10122, "Nil pointer occured");
  if (!b) throw EABSException(10123, "Nil pointer occured");
  return length <= 0 || std::memcmp(a, b, static_cast<std::size_t>(length)) == 0;
}

void TABSCursor::ClearSpareFieldBytes(Byte* record) const {
  for (Integer i = 0; i < TableFieldDefs.Count(); ++i) {
    const TABSFieldDef* f = TableFieldDefs.GetFieldDef(i);
    if (!IsStringDataType(f->BaseType)) continue;
    Byte* data = record + f->MemoryOffset;
    const Integer used = IsNullBit(record, i) ? 0 : TextBytes(data, f->MemorySize, IsWideStringDataType(f->BaseType));
    std::memset(data + used, 0, static_cast<std::size_t>(f->MemorySize - used));
  }
}

void TABSCursor::GetFieldValue(TABSVariant& value, Integer fieldNo, bool physical) const {
  const TABSFieldDefs& defs = physical ? TableFieldDefs : FieldDefs;
  CheckFieldNo(fieldNo, defs.Count(), physical ? 20191 : 10317);
  const TABSFieldDef* f = defs.GetFieldDef(fieldNo);
  const Integer bit = physical ? fieldNo : f->FieldNo;
  if (IsNullBit(CurrentRecord, bit)) {
    value.SetNull(f->BaseType);
    return;
  }
  const Byte* data = CurrentRecord + f->MemoryOffset;
  // A text value holds its characters and one terminator, not the rest of the field: a
  // typed value counts its text length from its size, so the whole field would give "ab"
  // the length of the whole field less one.
  const Integer size =
      IsStringDataType(f->BaseType) ? TextBytes(data, f->MemorySize, IsWideStringDataType(f->BaseType)) : f->MemorySize;
  value.SetData(data, size, f->BaseType);
}

void TABSCursor::SetFieldValue(TABSVariant& value, Integer fieldNo, Byte* record, bool physical) {
  const TABSFieldDefs& defs = physical ? TableFieldDefs : FieldDefs;
  CheckFieldNo(fieldNo, defs.Count(), physical ? 20192 : 20193);
  const TABSFieldDef* f = defs.GetFieldDef(fieldNo);
  const Integer bit = physical ? fieldNo : f->FieldNo;
  Byte* target = record ? record : CurrentRecord;
  if (value.IsNull()) {
    SetBufferBit(true, bit, target);
    return;
  }
  // Stored through the field manager, which cuts a value longer than the field (text keeps
  // room for its terminator): copied whole, it would overwrite the fields behind it and the
  // record id.
  StoreFieldValue(*f, bit, value, target);
}

Byte* TABSCursor::AllocRecordBuffer() const { return static_cast<Byte*>(MemoryManager.AllocMem(RecordBufferSize)); }

Byte* TABSCursor::AllocRawRecordBuffer() const { return static_cast<Byte*>(MemoryManager.GetMem(RawRecordSize)); }

void TABSCursor::ClearRecordBuffer(Byte* buffer) {
  std::memset(buffer, 0, static_cast<std::size_t>(RawRecordSize));
  InitRecordBuffer(buffer, false);
}

TABSCursorPosition* TABSCursor::SavePosition() const {
  auto* p = static_cast<TABSCursorPosition*>(MemoryManager.GetMem(sizeof(TABSCursorPosition)));
  p->Bof = Bof ? 1 : 0;
  p->Eof = Eof ? 1 : 0;
  p->RecordId = RecordId;
  return p;
}

void TABSCursor::RestorePosition(const TABSCursorPosition* position) {
  Bof = position->Bof != 0;
  Eof = position->Eof != 0;
  RecordId = position->RecordId;
}

void TABSCursor::FreePosition(TABSCursorPosition*& position) {
  void* p = position;
  MemoryManager.FreeAndNillMem(p);
  position = nullptr;
}

void TABSCursor::InvalidateRecordBitmap() {
  if (RecordBitmap) RecordBitmap->Valid = false;
}

void TABSCursor::SetProjection(const TStrings& fieldNames, const TStrings& displayNames) {
  std::vector<AnsiString> names, displays;
  for (Integer i = 0; i < fieldNames.Count(); ++i) names.push_back(fieldNames.Strings(i));
  for (Integer i = 0; i < displayNames.Count(); ++i) displays.push_back(displayNames.Strings(i));
  SetProjection(names, displays);
}

void TABSCursor::SetProjection(const std::vector<AnsiString>& fieldNames, const std::vector<AnsiString>& displayNames) {
  // The lists are checked before any name is looked up.
  if (displayNames.size() != fieldNames.size() || fieldNames.empty()) {
    SetProjection(std::vector<Integer>(fieldNames.size()), displayNames);
    return;
  }
  // Every name is found before the visible fields change: an unknown one leaves them as they
  // were, not cleared or half built, which would leave the dataset's fields reading the wrong
  // visible field or none.
  std::vector<Integer> tableFields;
  tableFields.reserve(fieldNames.size());
  for (const AnsiString& field : fieldNames) {
    const Integer no = TableFieldDefs.IndexOfName(field);
    if (no < 0) throw EABSException(10323, "Cannot find field %s", {field});
    tableFields.push_back(no);
  }
  SetProjection(tableFields, displayNames);
}

void TABSCursor::SetProjection(const std::vector<Integer>& tableFields, const std::vector<AnsiString>& displayNames) {
  const Integer n = static_cast<Integer>(tableFields.size());
  if (static_cast<Integer>(displayNames.size()) != n)
    throw EABSException(10321, "Error - different list lengths. L1 = %d, L2 = %d",
                        {n, static_cast<Integer>(displayNames.size())});
  if (n == 0) throw EABSException(10322, "No fields were specified while setting projection");
  FieldDefs.Clear();
  for (Integer i = 0; i < n; ++i) {
    auto copy = std::make_unique<TABSFieldDef>();
    copy->Assign(*TableFieldDefs.GetFieldDef(tableFields[static_cast<std::size_t>(i)]));
    copy->FieldNo = tableFields[static_cast<std::size_t>(i)];
    const AnsiString& display = displayNames[static_cast<std::size_t>(i)];
    if (!display.empty()) {
      AnsiString name = display;
      for (Integer k = 1; FieldDefs.IndexOfName(name) != -1 && k <= n; ++k) name = display + "_" + std::to_string(k);
      copy->Name = name;
    }
    FieldDefs.Add(std::move(copy));
  }
}

void TABSCursor::ClearRange() {
  RangeStartKey = RangeEndKey = nullptr;
  InvalidateRecordBitmap();
}

void TABSCursor::SetRange(Byte* startKey, Byte* endKey, bool startExclusive, bool endExclusive, Integer startFieldCount,
                          Integer endFieldCount) {
  RangeStartKey = startKey;
  RangeEndKey = endKey;
  RangeStartExclusive = startExclusive;
  RangeEndExclusive = endExclusive;
  RangeStartFieldCount = startFieldCount;
  RangeEndFieldCount = endFieldCount;
  InvalidateRecordBitmap();
}

void TABSCursor::SetFilterExpression(TABSExpression* expression, bool option1, bool option2) {
  ExtraFilter = expression;
  if (expression && ExpressionBinder) ExpressionBinder(expression, this, option1, option2);
}
