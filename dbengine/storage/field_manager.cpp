#include "dbengine/storage/field_manager.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/foundation/abs_exception.h"
#include "platform/rtl/small_copy.h"

TABSDefaultEvaluator DefaultEvaluator = nullptr;

namespace {
// Bytes of text of at most limit bytes that end on a whole GBK character.
Integer WholeGbkPrefix(const Byte* text, Integer length, Integer limit) {
  Integer i = 0;
  while (i < length && i < limit) {
    const Integer width = (text[i] >= 0x81 && text[i] <= 0xFE && i + 1 < length) ? 2 : 1;
    if (i + width > limit) break;
    i += width;
  }
  return i;
}

// An explicit value of a signed autoincrement field is read with its sign. Read as an
// unsigned number, a negative value such as -5 in an INTEGER field would look like
// 4294967291 and push the counter there, so that the next generated values would come out
// negative in the field's width.
Int64 ReadAutoinc(const TABSFieldDef& f, const Byte* data) {
  switch (f.BaseType) {
    case btShortInt: return static_cast<ShortInt>(data[0]);
    case btSmallInt: { SmallInt v; std::memcpy(&v, data, 2); return v; }
    case btInteger: { Integer v; std::memcpy(&v, data, 4); return v; }
    default: {
      Int64 v = 0;
      std::memcpy(&v, data, static_cast<std::size_t>(std::min(f.MemorySize, 8)));
      return v;
    }
  }
}
// The numbers a field of this base type can hold: a generated number is written in the
// field's width, so one outside them would be stored as another number.
void WidthRange(const TABSFieldDef& f, Int64& low, Int64& high) {
  low = std::numeric_limits<Int64>::min();
  high = std::numeric_limits<Int64>::max();
  if (!IsAutoincAdvancedDataType(f.AdvancedType)) return;
  switch (f.BaseType) {
    case btShortInt: low = -128; high = 127; break;
    case btSmallInt: low = -32768; high = 32767; break;
    case btInteger: low = std::numeric_limits<Integer>::min(); high = std::numeric_limits<Integer>::max(); break;
    case btByte: low = 0; high = 255; break;
    case btWord: low = 0; high = 65535; break;
    case btCardinal: low = 0; high = 4294967295LL; break;
    default: break;
  }
}
}  // namespace

void StoreFieldValue(const TABSFieldDef& field, Integer bit, TABSVariant& value, Byte* record) {
  if (value.IsNull()) {
    SetBufferBit(true, bit, record);
    return;
  }
  value.CastTo(field.BaseType);
  Byte* data = record + field.MemoryOffset;
  const auto* source = static_cast<const Byte*>(value.GetDataBuffer());
  Integer size = std::min(value.GetDataSize(), field.MemorySize);
  if (IsStringDataType(field.BaseType)) {
    const bool wide = IsWideStringDataType(field.BaseType);
    const Integer unit = wide ? 2 : 1;
    // The text without its terminator, cut so that a terminator still fits.
    Integer length = value.GetDataSize();
    if (length >= unit && std::all_of(source + length - unit, source + length, [](Byte b) { return b == 0; }))
      length -= unit;
    const Integer limit = field.MemorySize - unit;
    size = wide ? std::min(length, limit) & ~1 : WholeGbkPrefix(source, length, limit);
    std::memset(data, 0, static_cast<std::size_t>(field.MemorySize));
  }
  std::memcpy(data, source, static_cast<std::size_t>(size));
  SetBufferBit(false, bit, record);
}

void TABSBaseFieldManager::LoadFieldDefs(TStream& stream) {
  FieldDefs.LoadFromStream(stream);
  RecalculateLayout();
  ResetAutoincCounters();
}

void TABSBaseFieldManager::LoadAutoincValues(const Byte* buffer, Integer size, Integer& position) {
  auto refuse = [&](Int64 wanted) {
    throw EABSException(10362, "Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read = %d",
                        {position, size, wanted, std::max<Int64>(size - position, 0)});
  };
  if (position < 0 || Int64{position} + 4 > size) refuse(4);
  Integer count;
  std::memcpy(&count, buffer + position, 4);
  if (count < 0 || Int64{position} + 4 + Int64{count} * 8 > size) refuse(4 + Int64{count} * 8);
  position += 4;
  AutoincValues.assign(static_cast<std::size_t>(count), 0);
  std::memcpy(AutoincValues.data(), buffer + position, static_cast<std::size_t>(count) * 8);
  position += count * 8;
}

void TABSBaseFieldManager::SaveAutoincValues(std::vector<Byte>& buffer) const {
  const std::size_t at = buffer.size();
  buffer.resize(at + static_cast<std::size_t>(AutoincValuesSize()));
  SaveAutoincValues(buffer.data() + at);
}

void TABSBaseFieldManager::SaveAutoincValues(Byte* at) const {
  const Integer count = static_cast<Integer>(AutoincValues.size());
  std::memcpy(at, &count, 4);
  SmallCopy(at + 4, AutoincValues.data(), AutoincValues.size() * 8);
}

void TABSBaseFieldManager::RecalculateLayout() {
  FieldDefs.CalculateLayout();
  const Integer count = FieldDefs.Count();
  const Integer bitmap = (count + 7) / 8;
  copyRuns_.clear();
  copyRuns_.push_back({0, 0, bitmap});
  memorySize_ = storedSize_ = bitmap;
  for (Integer i = 0; i < count; ++i) {
    const TABSFieldDef* f = FieldDefs.GetFieldDef(i);
    memorySize_ += f->MemorySize;
    storedSize_ += f->StoredSize;
    TCopyRun& last = copyRuns_.back();
    if (f->MemoryOffset == last.Memory + last.Size && f->StoredOffset == last.Stored + last.Size)
      last.Size += f->StoredSize;
    else
      copyRuns_.push_back({f->MemoryOffset, f->StoredOffset, f->StoredSize});
  }
  onePiece_ = copyRuns_.size() == 1 && copyRuns_[0].Size == memorySize_ && memorySize_ == storedSize_;
  plannedKinds_ = FieldKinds();
  plannedFields_ = count;
}

Byte TABSBaseFieldManager::FieldKinds() const {
  Byte kinds = 0;
  for (Integer i = 0; i < FieldDefs.Count(); ++i) {
    const TABSFieldDef* f = FieldDefs.GetFieldDef(i);
    if (f->IsBlob()) kinds |= kBlob;
    if (IsAutoincAdvancedDataType(f->AdvancedType)) kinds |= kAutoinc;
  }
  return kinds;
}

bool TABSBaseFieldManager::AnyBlobField() const {
  return ((plannedFields_ == FieldDefs.Count() ? plannedKinds_ : FieldKinds()) & kBlob) != 0;
}

bool TABSBaseFieldManager::AnyAutoincField() const {
  return ((plannedFields_ == FieldDefs.Count() ? plannedKinds_ : FieldKinds()) & kAutoinc) != 0;
}

void TABSBaseFieldManager::CopyByFields(const Byte* from, Byte* to, bool toStored) const {
  const Integer count = FieldDefs.Count();
  const Integer bitmap = (count + 7) / 8;
  Integer size = bitmap;
  for (Integer i = 0; i < count; ++i) {
    const TABSFieldDef* f = FieldDefs.GetFieldDef(i);
    size += toStored ? f->StoredSize : f->MemorySize;
  }
  std::memset(to, 0, static_cast<std::size_t>(size));
  std::memcpy(to, from, static_cast<std::size_t>(bitmap));
  for (Integer i = 0; i < count; ++i) {
    const TABSFieldDef* f = FieldDefs.GetFieldDef(i);
    const Integer source = toStored ? f->MemoryOffset : f->StoredOffset;
    const Integer target = toStored ? f->StoredOffset : f->MemoryOffset;
    std::memcpy(to + target, from + source, static_cast<std::size_t>(f->StoredSize));
  }
}

void TABSBaseFieldManager::CopyInPieces(const Byte* from, Byte* to, bool toStored) const {
  if (plannedFields_ != FieldDefs.Count()) return CopyByFields(from, to, toStored);
  SmallZero(to, static_cast<std::size_t>(toStored ? storedSize_ : memorySize_));
  for (const TCopyRun& run : copyRuns_) {
    if (toStored)
      SmallCopy(to + run.Stored, from + run.Memory, static_cast<std::size_t>(run.Size));
    else
      SmallCopy(to + run.Memory, from + run.Stored, static_cast<std::size_t>(run.Size));
  }
}

void TABSBaseFieldManager::ResetAutoincCounters() {
  AutoincValues.assign(static_cast<std::size_t>(FieldDefs.Count()), 0);
  for (Integer i = 0; i < FieldDefs.Count(); ++i) {
    const TABSFieldDef* f = FieldDefs.GetFieldDef(i);
    if (IsAutoincAdvancedDataType(f->AdvancedType)) AutoincValues[static_cast<std::size_t>(i)] = f->AutoincInitialValue;
  }
}

bool TABSBaseFieldManager::HasBlobFields() const {
  for (Integer i = 0; i < FieldDefs.Count(); ++i) {
    const TABSFieldDef* f = FieldDefs.GetFieldDef(i);
    if (!f->IsBlob()) continue;
    if (f->BlobBlockSize == 0) throw EABSException(10421, "BLOB block size should be > 0 for field %s", {f->Name});
    return true;
  }
  return false;
}

bool TABSBaseFieldManager::RecordsEqual(const Byte* a, const Byte* b) const {
  const Integer bitmap = (FieldDefs.Count() + 7) / 8;
  if (std::memcmp(a, b, static_cast<std::size_t>(bitmap)) != 0) return false;
  for (Integer i = 0; i < FieldDefs.Count(); ++i) {
    const TABSFieldDef* f = FieldDefs.GetFieldDef(i);
    if (std::memcmp(a + f->MemoryOffset, b + f->MemoryOffset, static_cast<std::size_t>(f->StoredSize)) != 0)
      return false;
  }
  return true;
}

void TABSBaseFieldManager::AdjustAutoincValue(TABSBaseSession* session, Integer fieldNo, Int64 value) {
  Int64& counter = AutoincValues[static_cast<std::size_t>(fieldNo)];
  if (value <= counter) return;
  counter = value;
  if (session)
    session->AddNamedObject(std::make_unique<TABSSessionNamedObjectSequenceValue>(
        FieldDefs.GetFieldDef(fieldNo)->ObjectId, value));
}

Int64 TABSBaseFieldManager::GetNextAutoincValue(Integer fieldNo) {
  if (fieldNo < 0 || fieldNo >= FieldDefs.Count()) throw EABSException(30402, "Field #%d not found", {fieldNo});
  if (fieldNo >= static_cast<Integer>(AutoincValues.size()))
    throw EABSException(30403, "Field #%d not found", {fieldNo});
  const TABSFieldDef* f = FieldDefs.GetFieldDef(fieldNo);
  Int64& counter = AutoincValues[static_cast<std::size_t>(fieldNo)];
  Int64 next;
  // A counter at the end of the int64 range (an explicit value there) has no next value: it
  // is past every maximum rather than a value of the other sign, and it stays where it is.
  // The same holds at the end of the field's own width: a SMALLINT counter past 32767 would
  // be written as -32768 and go on to repeat numbers already given.
  Int64 low, high;
  WidthRange(*f, low, high);
  const bool beyondRange = __builtin_add_overflow(counter, f->AutoincIncrement != 0 ? f->AutoincIncrement : 1, &next) ||
                           next < low || next > high;
  if (beyondRange || (f->AutoincMaxValue != 0 && f->AutoincMaxValue < next)) {
    if (!f->AutoincCycled) {
      if (!beyondRange) counter = next;
      throw EABSException(20160, "Autoinc max value exceeded for field '%s'", {f->Name});
    }
    counter = f->AutoincMinValue;
    return counter;
  }
  counter = next;
  return counter;
}

void TABSBaseFieldManager::SetDefaultValues(TABSBaseSession*, Byte* record) {
  for (Integer i = 0; i < FieldDefs.Count(); ++i) {
    const TABSFieldDef* f = FieldDefs.GetFieldDef(i);
    if (f->IsBlob() || f->DefaultValue.IsNull()) continue;
    TABSVariant value;
    if (f->DefaultExpression && DefaultEvaluator)
      DefaultEvaluator(f->DefaultExpression.get(), value);
    else
      value.Assign(f->DefaultValue);
    // A computed default that comes out null (DEFAULT NULL) leaves the field null: clearing
    // its bit would give it a value nobody gave, zero bytes.
    StoreFieldValue(*f, i, value, record);
  }
}

void TABSBaseFieldManager::SetAutoincValues(TABSBaseSession* session, Byte* record) {
  for (Integer i = 0; i < FieldDefs.Count(); ++i) {
    const TABSFieldDef* f = FieldDefs.GetFieldDef(i);
    if (!IsAutoincAdvancedDataType(f->AdvancedType)) continue;
    Byte* data = record + f->MemoryOffset;
    if (GetBufferBit(i, record)) {
      const Int64 v = GetNextAutoincValueForSession(session, i);
      std::memcpy(data, &v, static_cast<std::size_t>(std::min(f->MemorySize, 8)));  // low bytes, little-endian
      SetBufferBit(false, i, record);
    } else {
      AdjustAutoincValue(session, i, ReadAutoinc(*f, data));
    }
  }
}

Int64 TABSBaseFieldManager::GetNextAutoincValueForSession(TABSBaseSession* session, Integer fieldNo) {
  const Int64 v = GetNextAutoincValue(fieldNo);
  if (session)
    session->AddNamedObject(
        std::make_unique<TABSSessionNamedObjectSequenceValue>(FieldDefs.GetFieldDef(fieldNo)->ObjectId, v));
  return v;
}

Int64 TABSBaseFieldManager::GetLastAutoincValue(TABSBaseSession* session, Integer fieldNo) {
  if (fieldNo < 0 || fieldNo >= FieldDefs.Count()) throw EABSException(30402, "Field #%d not found", {fieldNo});
  const TABSFieldDef* f = FieldDefs.GetFieldDef(fieldNo);
  if (session)
    if (auto* seq = dynamic_cast<TABSSessionNamedObjectSequenceValue*>(session->FindNamedObjectById(f->ObjectId)))
      return seq->LastValue;
  if (session && session->MultiUser)
    throw EABSException(30012, "No SequenceLastValue in session for sequence '%s'. Call GetNextVal first", {f->Name});
  return IsAutoincAdvancedDataType(f->AdvancedType) ? AutoincValues[static_cast<std::size_t>(fieldNo)] : 0;
}
