// The dataset component's field values, BLOBs and the values the SQL engine reads and writes.
#include "dbengine/sql/abs_data_set.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/data_types.h"
#include "dbengine/sql/abs_blob_stream.h"
#include "dbengine/sql/data_set_internals.h"
#include "platform/data/db_consts.h"
#include "platform/data/field.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/small_copy.h"

using namespace absdataset;

namespace {

bool IsDateTimeField(TFieldType type) {
  return type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp;
}

// Where a field of the cursor lies in a record buffer when its bytes there are the value's
// own bytes, as TABSCursor reads and writes them without conversion.
struct TPlainSlot {
  const TABSFieldDef* Stored = nullptr;  // the table's definition; nil when not plain
  Integer NullBit = 0;                   // the field's bit in the record's null bitmap
};

[[gnu::always_inline]] inline TPlainSlot PlainSlot(const TABSCursor& cursor, Integer fieldNo) {
  if (fieldNo < 0 || fieldNo >= cursor.FieldDefs.Count()) return {};
  const Integer no = cursor.FieldDefs.GetFieldDef(fieldNo)->FieldNo;
  if (no < 0 || no >= cursor.TableFieldDefs.Count()) return {};
  const TABSFieldDef* stored = cursor.TableFieldDefs.GetFieldDef(no);
  if (!absdataset::ReadsOwnBytes(stored->AdvancedType)) return {};
  return {stored, no};
}

bool NullBitSet(const Byte* record, Integer bit) { return (record[bit / 8] >> (bit % 8)) & 1; }

// The field object that shows a field of the cursor, given by its visible position or by its
// table number; under a projection the two differ, and field objects follow the visible ones.
Integer VisibleFieldNumber(const TABSCursor& cursor, Integer fieldNo, bool visible) {
  if (visible) return fieldNo + 1;
  for (Integer i = 0; i < cursor.FieldDefs.Count(); ++i)
    if (cursor.FieldDefs.GetFieldDef(i)->FieldNo == fieldNo) return i + 1;
  return 0;
}

}  // namespace

// --- field data ---

Byte* TABSDataSet::StateBuffer() const {
  switch (State()) {
    case dsBrowse:
    case dsBlockRead:
      return IsEmpty() ? nullptr : AsBytes(ActiveBuffer());
    case dsEdit:
    case dsInsert:
      return AsBytes(ActiveBuffer());
    case dsSetKey:
      return currentKeyBuffer_;
    case dsCalcFields:
    case dsInternalCalc:
      return AsBytes(CalcBuffer());
    case dsFilter:
      return const_cast<Byte*>(filterBuffer_);
    case dsOldValue:
      return oldValues_;
    default:
      return nullptr;
  }
}

void TABSDataSet::EngineToNative(TFieldType type, const Byte* engine, void* native) {
  if (type == ftDateTime || type == ftTimeStamp) {
    TABSTimeStamp stamp;
    std::memcpy(&stamp, engine, sizeof stamp);
    if (type == ftDateTime) {
      const double value = static_cast<double>(stamp.Date) * ABSMSecsPerDay + stamp.Time;
      std::memcpy(native, &value, sizeof value);
      return;
    }
    TSQLTimeStamp ts;
    Word year, month, day, hour, minute, second, msec;
    DecodeDateTime(ABSTimeStampToDateTime(stamp), year, month, day, hour, minute, second, msec);
    ts.Year = static_cast<SmallInt>(year);
    ts.Month = month;
    ts.Day = day;
    ts.Hour = hour;
    ts.Minute = minute;
    ts.Second = second;
    ts.Fractions = msec;
    std::memcpy(native, &ts, sizeof ts);
    return;
  }
  std::memcpy(native, engine, 4);  // dates and times: the same int32 on both sides
}

void TABSDataSet::NativeToEngine(TFieldType type, const void* native, Byte* engine) {
  if (type == ftDateTime) {
    double value;
    std::memcpy(&value, native, sizeof value);
    TABSTimeStamp stamp;
    const double days = std::floor(value / ABSMSecsPerDay);
    stamp.Date = static_cast<Integer>(days);
    stamp.Time = static_cast<Integer>(std::llround(value - days * ABSMSecsPerDay));
    std::memcpy(engine, &stamp, sizeof stamp);
  } else if (type == ftTimeStamp) {
    TSQLTimeStamp ts;
    std::memcpy(&ts, native, sizeof ts);
    const TABSTimeStamp stamp = DateTimeToABSTimeStamp(
        EncodeDateTime(static_cast<Word>(ts.Year), ts.Month, ts.Day, ts.Hour, ts.Minute, ts.Second,
                       static_cast<Word>(ts.Fractions)));
    std::memcpy(engine, &stamp, sizeof stamp);
  } else {
    std::memcpy(engine, native, 4);
  }
}

bool TABSDataSet::GetFieldData(TField* field, void* buffer) {
  // A browsing loop reads its fields from the active buffer (StateBuffer's first case).
  Byte* record = State() == dsBrowse ? (IsEmpty() ? nullptr : AsBytes(ActiveBuffer())) : StateBuffer();
  if (!GetActive() || record == nullptr) return false;
  if (cursor_ == nullptr) throw EABSException(10050, kNilPointer);
  if (field->IsCalculated() || field->GetFieldKind() == fkInternalCalc) {
    const Byte* slot = record + DataSize() + kRecordInfoSize + field->GetOffset();
    const bool has = slot[0] != 0;
    if (has && buffer) std::memcpy(buffer, slot + 1, static_cast<std::size_t>(field->GetDataSize()));
    return has;
  }
  const Integer fieldNo = field->GetFieldNo() - 1;
  if (fieldNo < 0) return false;
  // Most fields hold their native bytes in the record: their null bit, then their bytes
  // straight into the buffer (every field read of a browsing loop comes here).
  if (buffer != nullptr) {
    const auto at = static_cast<std::size_t>(fieldNo);
    const TPlainField& plain =
        at < plainFields_.size() && plainFields_[at].Field == field ? plainFields_[at] : PlainField(field, fieldNo);
    if (plain.Plain) {
      if (NullBitSet(record, plain.NullBit)) return false;
      SmallCopy(buffer, record + plain.Offset, static_cast<std::size_t>(plain.Size));
      return true;
    }
  }
  return ReadFieldConverted(field, fieldNo, record, buffer);
}

const TABSDataSet::TPlainField& TABSDataSet::PlainField(TField* field, Integer fieldNo) {
  const auto at = static_cast<std::size_t>(fieldNo);
  if (at >= plainFields_.size()) plainFields_.resize(at + 1);
  TPlainField& entry = plainFields_[at];
  entry = TPlainField{field};
  if (IsDateTimeField(field->GetDataType()) || field->IsBlob()) return entry;
  const TPlainSlot slot = PlainSlot(*cursor_, fieldNo);
  if (slot.Stored == nullptr || slot.Stored->MemorySize != field->GetDataSize()) return entry;
  entry.Plain = true;
  entry.Offset = slot.Stored->MemoryOffset;
  entry.Size = slot.Stored->MemorySize;
  entry.NullBit = slot.NullBit;
  const TABSBaseDataType base = slot.Stored->BaseType;
  entry.Text = base == btChar || base == btString ? 1 : base == btWideChar || base == btWideString ? 2 : 0;
  return entry;
}

bool TABSDataSet::ReadFieldConverted(TField* field, Integer fieldNo, const Byte* record, void* buffer) {
  const Integer nativeSize = field->GetDataSize();
  const bool dated = IsDateTimeField(field->GetDataType());
  if ((buffer == nullptr && !dated) || field->IsBlob()) return cursor_->ReadFieldByNumber(fieldNo, record, nullptr);
  const TABSFieldDef* def = cursor_->FieldDefs.GetFieldDef(fieldNo);
  // The engine's layout may be wider than the native one (or narrower: a byte field is
  // read into a zeroed word), so values pass through a scratch buffer.
  const std::size_t scratchSize = static_cast<std::size_t>(std::max({def->MemorySize, nativeSize, 16}));
  std::array<Byte, 256> small;
  std::vector<Byte> large;
  Byte* scratch = small.data();
  if (scratchSize > small.size()) {
    large.assign(scratchSize, 0);
    scratch = large.data();
  } else {
    std::memset(scratch, 0, scratchSize);  // only what the field may leave unwritten
  }
  if (!cursor_->ReadFieldByNumber(fieldNo, record, scratch)) return false;
  if (dated) {
    // The empty-date marker (a DATE, or the day of a TIMESTAMP, of -2147483648, which a
    // conversion of that integer makes) is an empty date: it reads as no value, where as a
    // date it lies before any calendar and would fail every read of its row.
    Integer day;
    std::memcpy(&day, scratch, sizeof day);
    if (field->GetDataType() != ftTime && day == ABSEmptyDate) return false;
    if (buffer != nullptr) EngineToNative(field->GetDataType(), scratch, buffer);
  } else {
    std::memcpy(buffer, scratch, static_cast<std::size_t>(nativeSize));
  }
  return true;
}

void TABSDataSet::SetFieldData(TField* field, const void* buffer) {
  if (!IsEditState(State())) throw EABSException(10007, dbtext::NotEditing);
  if (State() == dsSetKey &&
      (field->IsCalculated() || (keyFieldCount_ > 0 && !GetIsIndexField(field))))
    throw EABSException(20019, "Field %s is not in the current index", {field->GetDisplayName()});
  if (cursor_ == nullptr) throw EABSException(10051, kNilPointer);
  // (StateBuffer's answer for the editing states, without the call.)
  const TDataSetState state = State();
  Byte* record = state == dsInsert || state == dsEdit ? AsBytes(ActiveBuffer()) : StateBuffer();
  if (record == nullptr) throw EABSException(10052, kNilPointer);
  if (field->IsCalculated() || field->GetFieldKind() == fkInternalCalc) {
    Byte* slot = record + DataSize() + kRecordInfoSize + field->GetOffset();
    slot[0] = buffer ? 1 : 0;
    if (buffer) std::memcpy(slot + 1, buffer, static_cast<std::size_t>(field->GetDataSize()));
    FieldWritten(field);
    return;
  }
  CheckFieldWrite(field, buffer);
  const Integer fieldNo = field->GetFieldNo() - 1;
  // A field whose plain place is known (every field of an append loop after its first
  // write) is written there as below, without looking for it again.
  if (buffer && fieldNo >= 0) {
    const auto at = static_cast<std::size_t>(fieldNo);
    const TPlainField& plain =
        at < plainFields_.size() && plainFields_[at].Field == field ? plainFields_[at] : PlainField(field, fieldNo);
    if (plain.Plain) {
      const auto* src = static_cast<const Byte*>(buffer);
      Byte& bits = record[plain.NullBit / 8];
      const auto bit = static_cast<Byte>(1u << (plain.NullBit % 8));
      if ((plain.Text == 1 && src[0] == 0) || (plain.Text == 2 && src[0] == 0 && src[1] == 0)) {
        bits = static_cast<Byte>(bits | bit);
      } else {
        bits = static_cast<Byte>(bits & ~bit);
        SmallCopy(record + plain.Offset, src, static_cast<std::size_t>(plain.Size));
      }
      FieldWritten(field);
      return;
    }
  }
  if (buffer && !IsDateTimeField(field->GetDataType())) {
    // A field that keeps the value's own bytes: as TABSCursor::WriteRecordField writes it, an
    // empty text being null.
    const TPlainSlot slot = PlainSlot(*cursor_, fieldNo);
    if (slot.Stored != nullptr) {
      const auto* src = static_cast<const Byte*>(buffer);
      const TABSBaseDataType base = slot.Stored->BaseType;
      const bool ansi = base == btChar || base == btString;
      const bool wide = base == btWideChar || base == btWideString;
      Byte& bits = record[slot.NullBit / 8];
      const auto bit = static_cast<Byte>(1u << (slot.NullBit % 8));
      if ((ansi && src[0] == 0) || (wide && src[0] == 0 && src[1] == 0)) {
        bits = static_cast<Byte>(bits | bit);
      } else {
        bits = static_cast<Byte>(bits & ~bit);
        SmallCopy(record + slot.Stored->MemoryOffset, src, static_cast<std::size_t>(slot.Stored->MemorySize));
      }
      FieldWritten(field);
      return;
    }
  }
  if (buffer && IsDateTimeField(field->GetDataType())) {
    Byte engine[16] = {};
    NativeToEngine(field->GetDataType(), buffer, engine);
    cursor_->WriteFieldByNumber(fieldNo, engine, record);
  } else {
    cursor_->WriteFieldByNumber(fieldNo, buffer, record);
  }
  FieldWritten(field);
}

void TABSDataSet::DataConvert(TField* field, const void* source, void* dest, bool toNative) {
  if (field->GetDataType() != ftWideString || !toNative) return TDataSet::DataConvert(field, source, dest, toNative);
  const WideString& text = *static_cast<const WideString*>(source);
  const std::size_t size = static_cast<std::size_t>(std::max(field->GetSize(), 0));
  std::size_t count = std::min(text.size(), size);
  if (text.size() > size && count > 0) --count;
  auto* out = static_cast<char16_t*>(dest);
  std::memcpy(out, text.data(), count * sizeof(char16_t));
  out[count] = u'\0';
}

// --- BLOBs ---

std::unique_ptr<TStream> TABSDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  if (mode != bmRead && readOnly_) throw EABSException(10107, "Dataset is in read only mode");
  auto stream = std::make_unique<TABSBLOBStream>(field, mode);
  if (!stream->HasEngineStream() && !refreshingForBlob_ && GetActive() && State() == dsBrowse) {
    refreshingForBlob_ = true;
    try {
      Refresh();
    } catch (...) {
      refreshingForBlob_ = false;
      throw;
    }
    refreshingForBlob_ = false;
  }
  return stream;
}

AnsiString TABSDataSet::ReadBlobBytes(TField* field) {
  AnsiString bytes;
  AppendBlobBytes(field, bytes);
  return bytes;
}

void TABSDataSet::AppendBlobBytes(TField* field, AnsiString& out) {
  // A value read for every record of a walk (a copy, an export) would otherwise pay for a
  // stream, a saved position and a temporary copy of its bytes each time.
  Byte* record = StateBuffer();
  if (cursor_ != nullptr && record != nullptr && State() == dsBrowse && field->GetDataSet() == this &&
      Fields()->IndexOf(field) >= 0) {
    TCursorRecord use(cursor_, record);
    if (cursor_->ReadBlobValue(field->GetFieldNo() - 1, out)) return;
  }
  out += TDataSet::ReadBlobBytes(field);
}

TABSStream* TABSDataSet::OpenBlobStream(TField* field, TBlobStreamMode mode) {
  if (cursor_ == nullptr) throw EABSException(10108, kNilPointer);
  if (mode != bmRead && State() != dsEdit && State() != dsInsert)
    throw EABSException(10111, "Dataset not in edit or insert mode");
  const Byte cursorMode = mode == bmWrite ? 0 : mode == bmReadWrite ? 2 : 1;
  const Integer fieldNo = field->GetFieldNo() - 1;
  Byte* record = StateBuffer();
  if (record == nullptr) {
    // No current record (an empty dataset): the value is empty, as every field of it is
    // null. The cursor's own buffer holds whatever it read last, no BLOB of this dataset.
    TCursorRecord none(cursor_, nullptr);
    return cursor_->OpenBlob(true, false, false, cursorMode, fieldNo);
  }
  TCursorRecord use(cursor_, record);
  TSavedPosition keep(cursor_);
  std::memcpy(&cursor_->RecordId, record + DataSize(), kBookmarkBytes);
  cursor_->Bof = cursor_->Eof = false;
  return cursor_->OpenBlob(State() == dsInsert, State() == dsEdit, State() == dsBrowse, cursorMode, fieldNo);
}

void TABSDataSet::CloseBlob(TField* field) {
  if (cursor_ == nullptr) throw EABSException(10108, kNilPointer);
  Byte* record = StateBuffer();
  TCursorRecord use(cursor_, record ? record : cursor_->CurrentRecord);
  cursor_->CloseBlob(field->GetFieldNo() - 1);
}

// --- values for the SQL engine ---

void TABSDataSet::GetFieldValue(TABSVariant& value, Integer fieldNo, bool visible) {
  if (cursor_ == nullptr) throw EABSException(10315, kNilPointer);
  const TABSFieldDefs& defs = visible ? cursor_->FieldDefs : cursor_->TableFieldDefs;
  const TABSFieldDef* def = defs.GetFieldDef(fieldNo);
  if (!IsBlobDataType(def->BaseType)) {
    TCursorRecord use(cursor_, StateBuffer() ? StateBuffer() : cursor_->CurrentRecord);
    cursor_->GetFieldValue(value, fieldNo, !visible);
    return;
  }
  TField* field = FieldByNumber(VisibleFieldNumber(*cursor_, visible ? fieldNo : def->FieldNo, visible));
  if (field == nullptr) throw EABSException(10317, "Cannot find field %s", {def->Name});
  TABSBLOBStream stream(field, bmRead);
  const Int64 size = stream.GetSize();
  if (size <= 0) {
    value.SetNull(def->BaseType);
    return;
  }
  std::vector<Byte> bytes(static_cast<std::size_t>(size));
  stream.Read(bytes.data(), static_cast<Integer>(size));
  value.SetData(bytes.data(), static_cast<Integer>(size), def->BaseType);
}

void TABSDataSet::SetFieldValue(TABSVariant& value, Integer fieldNo, bool visible) {
  if (cursor_ == nullptr) throw EABSException(10316, kNilPointer);
  const TABSFieldDefs& defs = visible ? cursor_->FieldDefs : cursor_->TableFieldDefs;
  const TABSFieldDef* def = defs.GetFieldDef(fieldNo);
  if (!IsBlobDataType(def->BaseType) || value.IsNull()) {
    Byte* record = StateBuffer();
    cursor_->SetFieldValue(value, fieldNo, record ? record : cursor_->CurrentRecord, !visible);
    return;
  }
  TField* field = FieldByNumber(VisibleFieldNumber(*cursor_, visible ? fieldNo : def->FieldNo, visible));
  if (field == nullptr) throw EABSException(10318, "Cannot find field %s", {def->Name});
  TABSBLOBStream stream(field, bmWrite);
  stream.Write(value.GetDataBuffer(), value.GetDataSize());
}

void TABSDataSet::CopyFieldValue(Integer fieldNo, bool visible, TABSDataSet* dest, Integer destFieldNo) {
  if (cursor_ == nullptr) throw EABSException(10500, kNilPointer);
  if (dest == nullptr) throw EABSException(10503, kNilPointer);
  if (dest->cursor_ == nullptr) throw EABSException(10504, kNilPointer);
  Byte* source = StateBuffer();
  Byte* target = dest->StateBuffer();
  TCursorRecord useSource(cursor_, source ? source : cursor_->CurrentRecord);
  TCursorRecord useTarget(dest->cursor_, target ? target : dest->cursor_->CurrentRecord);
  cursor_->CopyField(fieldNo, !visible, dest->cursor_, destFieldNo);
}

void TABSDataSet::SetCursorCondition(TABSExpression* expression, bool option1, bool option2) {
  if (cursor_ == nullptr) throw EABSException(10300, kNilPointer);
  cursor_->SetFilterExpression(expression, option1, option2);
}

void TABSDataSet::SetProjection(const TStrings& fieldNames, const TStrings& aliasNames) {
  if (cursor_ == nullptr) throw EABSException(10320, kNilPointer);
  TABSCursor* cursor = cursor_;
  cursor->SetProjection(fieldNames, aliasNames);
  cursor->KeepVisibleFields = true;
  // The dataset reopens on the same cursor, which closing must not free.
  externalCursor_ = cursor;
  Close();
  externalCursor_ = cursor;
  // Opening reads on from where the cursor stands: a kept cursor still stands where the
  // dataset last read, and the table would open on a later record than its first.
  cursor->First();
  try {
    Open();
  } catch (...) {
    if (!GetActive()) {
      externalCursor_ = nullptr;
      delete cursor;
    }
    throw;
  }
  externalCursor_ = nullptr;
}
