#include "dbengine/sql/table_cursor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/abs_stream.h"
#include "dbengine/sql/engine_error.h"
#include "dbengine/storage/disk_database_data.h"
#include "dbengine/storage/field_manager.h"
#include "dbengine/storage/local_blob_stream.h"
#include "dbengine/storage/table_data.h"
#include "dbengine/storage/temp_table_data.h"

TABSTableCursor::~TABSTableCursor() {
  try {
    Close();
  } catch (...) {
    // Going away detaches whatever the table says.
  }
  if (OwnRecord != nullptr) FreeRecordBuffer(OwnRecord);
}

namespace {

std::unique_ptr<TABSTableCursor> NewCursor(TABSBaseSession& session, AnsiString tableName, bool inMemory) {
  auto cursor = std::make_unique<TABSTableCursor>();
  cursor->Session = &session;
  cursor->TableName = std::move(tableName);
  cursor->InMemory = inMemory;
  return cursor;
}

void Attach(TABSTableCursor& cursor) {
  TABSFieldDefs fields;
  TABSIndexDefs indexes;
  TABSConstraintDefs constraints;
  cursor.Open(fields, indexes, constraints);
}

void Load(TABSTableCursor& cursor) {
  cursor.LoadStructure();
  cursor.CurrentRecord = cursor.OwnRecord = cursor.AllocRecordBuffer();
  cursor.InitRecordBuffer(cursor.CurrentRecord, false);
}

void Ready(TABSTableCursor& cursor) {
  Attach(cursor);
  Load(cursor);
}

[[noreturn]] void RaiseOutcome(TABSLocalCursor& cursor) {
  if (cursor.LastResult == lrException) {
    // The refusal's own text carries its code: keep both.
    AnsiString text = cursor.LastErrorText;
    const std::size_t at = text.rfind(" - Native error: ");
    if (at != AnsiString::npos) {
      const Integer code = std::atoi(text.c_str() + at + 17);
      throw EABSException(code, std::string_view(text).substr(0, at));
    }
    throw EABSException(20228, text);
  }
  throw EABSException(20228, "%s (result %d on table %s)",
                      {EABSEngineError(cursor.LastResult, AnsiString()).EngineMessage, cursor.LastResult,
                       cursor.TableName});
}

}  // namespace

std::unique_ptr<TABSTableCursor> OpenTableCursor(TABSBaseSession& session, const AnsiString& tableName,
                                                 bool inMemory) {
  auto cursor = NewCursor(session, tableName, inMemory);
  Ready(*cursor);
  return cursor;
}

std::unique_ptr<TABSTableCursor> OpenRenamedTableCursor(TABSBaseSession& session, AnsiString tableName,
                                                        bool inMemory, const TABSFieldDefs& fields) {
  auto cursor = NewCursor(session, std::move(tableName), inMemory);
  Attach(*cursor);
  TABSBaseFieldManager& manager = *cursor->TableData->FieldManager;
  TABSCursorFieldCopies* copies = manager.CursorCopies.get();
  const Integer count = manager.FieldDefs.Count() == fields.Count() ? fields.Count() : 0;
  // Renamed before the structure is loaded: the copies, which no open cursor shares yet,
  // are renamed in place (a definition someone else still holds is copied first), so this
  // cursor and the next share them as they are.
  for (Integer f = 0; f < count; ++f) {
    const AnsiString& name = fields.GetFieldDef(f)->Name;
    if (manager.FieldDefs.GetFieldDef(f)->Name == name) continue;
    manager.FieldDefs.Own(f)->Name = name;
    if (copies != nullptr && copies->Table.Count() == count && copies->Visible.Count() == count) {
      copies->Table.Own(f)->Name = name;
      copies->Visible.Own(f)->Name = name;
    }
  }
  Load(*cursor);
  return cursor;
}

std::unique_ptr<TABSTableCursor> CreateTableCursor(TABSBaseSession& session, const AnsiString& tableName,
                                                   bool inMemory, TABSFieldDefs& fields, TABSIndexDefs& indexes,
                                                   TABSConstraintDefs& constraints, bool noTempFiles) {
  auto cursor = NewCursor(session, tableName, inMemory);
  if (noTempFiles) cursor->PageOption = 1;
  cursor->CreateTable(fields, indexes, constraints);
  Ready(*cursor);
  return cursor;
}

void ReopenTableCursor(TABSTableCursor& cursor) {
  if (cursor.OwnRecord != nullptr) {
    if (cursor.CurrentRecord == cursor.OwnRecord) cursor.CurrentRecord = nullptr;
    cursor.FreeRecordBuffer(cursor.OwnRecord);
    cursor.OwnRecord = nullptr;
  }
  Ready(cursor);
}

void EditCursorRecord(TABSLocalCursor& cursor) {
  cursor.EditRecord();
  if (cursor.LastResult != lrOk) RaiseOutcome(cursor);
}

void PostCursorRecord(TABSLocalCursor& cursor, bool inserting) {
  cursor.PostRecord(inserting);
  if (cursor.LastResult != lrOk) RaiseOutcome(cursor);
}

void FillAndPost(TABSLocalCursor& cursor, bool inserting, const std::function<void()>& fill) {
  try {
    fill();
    PostCursorRecord(cursor, inserting);
  } catch (...) {
    try {
      cursor.CancelRecord(inserting);
    } catch (...) {
      // The first failure is the one reported.
    }
    throw;
  }
}

void DeleteCursorRecord(TABSLocalCursor& cursor) {
  cursor.DeleteRecord();
  if (cursor.LastResult != lrOk) RaiseOutcome(cursor);
}

void DropTableQuietly(TABSLocalCursor& cursor) {
  try {
    cursor.DeleteTable();
  } catch (...) {
    // Leaving anyway: a table that cannot be dropped stays behind.
  }
}

bool TableExists(TABSBaseSession& session, const AnsiString& tableName) { return session.TableExists(tableName); }

void CheckReadableDate(const TABSVariant& value, TABSBaseDataType type, TABSBaseDataType from) {
  if ((type != btDate && type != btDateTime) || value.IsNull() || value.GetDataType() != type) return;
  TABSTimeStamp stamp;
  std::memcpy(&stamp, value.GetDataBuffer(),
              std::min<std::size_t>(sizeof stamp, static_cast<std::size_t>(std::max(value.GetDataSize(), 0))));
  if (type == btDate ? ABSDateReadable(stamp.Date) : ABSTimeStampReadable(stamp)) return;
  throw EABSException(30051, "Cannot cast from '%s' to '%s'", {GetBaseDataTypeName(from), GetBaseDataTypeName(type)});
}

namespace {

// Whether every value of the integer type from fits the integer type to.
bool IntegerTypeFits(TABSBaseDataType from, TABSBaseDataType to) {
  switch (from) {
    case btShortInt: return to == btSmallInt || to == btInteger || to == btLargeInt;
    case btSmallInt: return to == btInteger || to == btLargeInt;
    case btInteger: return to == btLargeInt;
    case btByte: return to == btSmallInt || to == btInteger || to == btLargeInt || to == btWord || to == btCardinal;
    case btWord: return to == btInteger || to == btLargeInt || to == btCardinal;
    case btCardinal: return to == btLargeInt;
    default: return false;
  }
}

}  // namespace

void CheckIntegerRange(const TABSVariant& value, TABSBaseDataType target) {
  // (Most values arrive in their column's own type or a narrower one: nothing to read.)
  if (value.IsNull() || value.GetDataType() == target || !value.IsNumeric() ||
      IntegerTypeFits(value.GetDataType(), target))
    return;
  long double low, high;
  switch (target) {
    case btShortInt: low = -128.0L, high = 127.0L; break;
    case btSmallInt: low = -32768.0L, high = 32767.0L; break;
    case btInteger: low = -2147483648.0L, high = 2147483647.0L; break;
    case btByte: low = 0, high = 255.0L; break;
    case btWord: low = 0, high = 65535.0L; break;
    case btCardinal: low = 0, high = 4294967295.0L; break;
    case btLargeInt: low = -9223372036854775808.0L, high = 9223372036854775807.0L; break;
    default: return;
  }
  const TABSBaseDataType from = value.GetDataType();
  long double v;
  if (from >= btShortInt && from <= btCardinal) {
    v = static_cast<long double>(value.GetAsLargeInt());
  } else {
    v = std::trunc(static_cast<long double>(value.GetAsExtended()));  // fractions go toward zero
  }
  if (!(v >= low && v <= high))
    throw EABSException(30051, "Cannot cast from '%s' to '%s'",
                        {GetBaseDataTypeName(from), GetBaseDataTypeName(target)});
}

TABSSingleCommit::TABSSingleCommit(TABSBaseSession& session, bool inMemory) {
  if (inMemory || session.InTransaction) return;
  auto* disk = dynamic_cast<TABSDiskDatabaseData*>(session.LocalDatabaseData());
  if (disk == nullptr || !disk->IsOpen()) return;
  disk->BeginSingleCommit(session.SessionID);
  disk_ = disk;
  session_ = session.SessionID;
}

TABSSingleCommit::~TABSSingleCommit() {
  if (disk_ == nullptr) return;
  try {
    disk_->EndSingleCommit(session_, false);
  } catch (...) {
    // The failure that ended the change is the one reported.
  }
}

bool TABSSingleCommit::Commit() {
  TABSDiskDatabaseData* disk = std::exchange(disk_, nullptr);
  return disk == nullptr || disk->EndSingleCommit(session_, true);
}

void WriteBlobField(TABSLocalCursor& cursor, Integer field, const void* data, Integer size) {
  TABSTableData& table = *cursor.TableData;
  // A result table keeps a value of a field stored as it is (not compressed) as those very
  // bytes: it is given them at once, without a BLOB stream set up, copied and torn down for
  // every row. An empty value is a null one, as closing an empty stream makes it.
  if (auto* temporary = dynamic_cast<TABSTemporaryTableData*>(&table);
      temporary != nullptr && temporary->GetBlobStream() != nullptr && cursor.CurrentRecord != nullptr) {
    const TABSFieldDef* f = temporary->FieldManager->FieldDefs.GetFieldDef(field);
    if (f != nullptr && f->BlobCompressionAlgorithm == 0) {
      TABSBlobDataHeader header;
      header.UncompressedSize = header.DataLength = std::max(size, 0);
      temporary->SetBlobData(&cursor, field, static_cast<const Byte*>(data), header, cursor.CurrentRecord);
      return;
    }
  }
  table.Lock();
  try {
    std::unique_ptr<TABSStream> out(table.OpenBlob(&cursor, abmWrite, field));
    if (size > 0) out->WriteBuffer(data, size);
    out->Modified = true;
    table.CloseBlob(&cursor, field, out.get());
  } catch (...) {
    table.Unlock();
    throw;
  }
  table.Unlock();
}

void StoreFieldValue(TABSLocalCursor& cursor, Integer field, TABSVariant& value) {
  const TABSFieldDef* f = cursor.TableFieldDefs.GetFieldDef(field);
  if (value.IsNull() || f == nullptr || !f->IsBlob()) {
    const TABSBaseDataType from = value.GetDataType();
    if (f != nullptr) CheckIntegerRange(value, f->BaseType);
    cursor.SetFieldValue(value, field, nullptr, true);
    // The value was converted to the field's type in place.
    if (f != nullptr) CheckReadableDate(value, f->BaseType, from);
    return;
  }
  if (value.IsBlob()) {
    WriteBlobField(cursor, field, value.GetDataBuffer(), value.GetDataSize());
  } else if (f->BaseType == btWideMemo) {
    const WideString text = value.GetAsWideString();
    WriteBlobField(cursor, field, text.data(), static_cast<Integer>(text.size() * sizeof(char16_t)));
  } else {
    const AnsiString text = value.GetAsString();
    WriteBlobField(cursor, field, text.data(), static_cast<Integer>(text.size()));
  }
}

bool BlobDefaultValue(const TABSFieldDef& field, TABSVariant& value) {
  value.SetNull();
  if (field.DefaultValue.IsNull()) return false;
  if (field.DefaultExpression && DefaultEvaluator) {
    try {
      DefaultEvaluator(field.DefaultExpression.get(), value);
      return !value.IsNull();
    } catch (const std::exception&) {
      // The declared text stands in for a default that cannot be evaluated.
    }
  }
  value.Assign(field.DefaultValue);
  return !value.IsNull();
}

void StoreBlobDefaults(TABSLocalCursor& cursor, const std::vector<bool>& given) {
  TABSVariant value;
  for (Integer i = 0; i < cursor.TableFieldDefs.Count(); ++i) {
    const TABSFieldDef* f = cursor.TableFieldDefs.GetFieldDef(i);
    if (!f->IsBlob() || (static_cast<std::size_t>(i) < given.size() && given[static_cast<std::size_t>(i)])) continue;
    if (BlobDefaultValue(*f, value)) StoreFieldValue(cursor, i, value);
  }
}

void ReadFieldValue(TABSCursor& cursor, Integer field, TABSVariant& value) {
  cursor.GetFieldValue(value, field, true);
  const TABSFieldDef* f = cursor.TableFieldDefs.GetFieldDef(field);
  if (value.IsNull() || f == nullptr || !f->IsBlob()) return;
  // The record holds only the BLOB's reference: the value is read from the table's store,
  // as an expression over the field reads it, so that its text, not the reference's bytes,
  // goes into another type.
  auto* local = dynamic_cast<TABSLocalCursor*>(&cursor);
  if (local == nullptr || local->TableData == nullptr) {
    value.SetNull();
    return;
  }
  AnsiString bytes;
  TABSTableData& table = *local->TableData;
  table.Lock();
  try {
    std::unique_ptr<TABSStream> in(table.OpenBlob(local, abmRead, field));
    if (in) {
      bytes.resize(static_cast<std::size_t>(in->GetSize()));
      in->Seek(Int64{0}, soBeginning);
      if (!bytes.empty()) in->ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    }
  } catch (...) {
    table.Unlock();
    throw;
  }
  table.Unlock();
  if (f->BaseType == btWideMemo) {
    WideString w(bytes.size() / 2, u'\0');
    std::memcpy(w.data(), bytes.data(), w.size() * 2);
    value.Clear(btWideString);
    value.SetAsWideString(w);
  } else {
    value.Clear(btString);
    value.SetAsString(bytes);
  }
}

namespace {
// BLOB values whose stored bytes mean the same in both fields: the same type, or ANSI text
// and binary, which both keep plain bytes. A wide memo's bytes are UTF-16 code units, which
// mean other characters in the others.
bool SameBlobBytes(const TABSFieldDef& f, const TABSFieldDef& g) {
  if (f.BaseType == g.BaseType) return true;
  return (f.BaseType == btMemo || f.BaseType == btBlob) && (g.BaseType == btMemo || g.BaseType == btBlob);
}
}  // namespace

void CopyRecordField(TABSCursor& source, Integer from, TABSLocalCursor& dest, Integer to, TABSVariant& value) {
  const TABSFieldDef* f = source.TableFieldDefs.GetFieldDef(from);
  const TABSFieldDef* g = dest.TableFieldDefs.GetFieldDef(to);
  if (f != nullptr && f->IsBlob() && g != nullptr && g->IsBlob() && SameBlobBytes(*f, *g)) {
    // The copy names the destination's field by its visible number.
    for (Integer i = 0; i < dest.FieldDefs.Count(); ++i)
      if (dest.FieldDefs.GetFieldDef(i)->FieldNo == to) {
        source.CopyField(from, true, &dest, i);
        return;
      }
  }
  // Any other pair goes through the value, converted to the destination's type as CAST
  // converts it; a value that cannot convert raises.
  ReadFieldValue(source, from, value);
  StoreFieldValue(dest, to, value);
}
