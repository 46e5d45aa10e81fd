#include "dbengine/storage/record_key_ref.h"

#include <algorithm>
#include <cstring>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/memory_manager.h"
#include "dbengine/foundation/value_conversion.h"

namespace {
// The locale the engine passes to its comparisons (the user's default).
constexpr Cardinal kDefaultLocale = 1024;

template <class T>
Integer CompareAs(const Byte* a, const Byte* b) {
  T x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return x < y ? -1 : (x > y ? 1 : 0);
}

Integer ResultSign(TABSCompareResult r) {
  switch (r) {
    case crLess:
    case crLeftNull:
      return -1;
    case crGreater:
    case crRightNull:
      return 1;
    default:
      return 0;
  }
}
}  // namespace

void TABSRecordKeyRef::SetColumnCount(Integer n) {
  TABSBTreeKeyRef::SetColumnCount(n);
  CompareLengths.assign(static_cast<std::size_t>(n), -1);
}

void TABSRecordKeyRef::Prepare(const TABSIndexDef& indexDef, const TABSFieldDefs& fieldDefs) {
  SetColumnCount(indexDef.GetColumnCount());
  ColumnCount = indexDef.GetColumnCount();
  KeySize = FullKeySize = 0;
  RecordSize = fieldDefs.GetRecordSize();
  for (Integer i = 0; i < indexDef.GetColumnCount(); ++i) {
    const TABSIndexColumn& ic = indexDef.GetColumn(i);
    const Integer fieldNo = fieldDefs.IndexOfName(ic.FieldName);
    if (fieldNo < 0) throw EABSException(20043, "Cannot find index field '%s'", {ic.FieldName});
    const TABSFieldDef* f = fieldDefs.GetFieldDef(fieldNo);
    if (f->IsBlob())
      throw EABSException(20295,
                          "Cannot index BLOB field '%s'. Direct indexing of BLOB fields is not supported yet, please "
                          "use CAST(blob_field, string) function to convert BLOB field to a string expression before "
                          "indexing.",
                          {ic.FieldName});
    TABSKeyColumn& c = Columns[static_cast<std::size_t>(i)];
    c.KeyOffset = KeySize;
    c.FullKeyOffset = FullKeySize;
    c.DataOffset = f->MemoryOffset;
    c.FieldNo = fieldNo;
    const bool prefix = ic.Length < f->MemorySize;
    c.PrefixPadding = prefix ? 2 : 0;
    c.KeyColumnSize = prefix ? std::max(ic.Length, 0) + 3 : f->MemorySize + 1;
    c.FullKeyColumnSize = f->MemorySize + 1;
    c.DataType = f->BaseType;
    c.Descending = ic.Descending;
    c.CaseInsensitive = ic.CaseInsensitive;
    KeySize += c.KeyColumnSize;
    FullKeySize += c.FullKeyColumnSize;
  }
}

void TABSRecordKeyRef::BuildKey(const Byte* record, Byte* key) {
  RecordBuffer = record;
  for (const TABSKeyColumn& c : Columns) {
    Byte* k = key + c.KeyOffset;
    const bool null = GetBufferBit(c.FieldNo, record);
    k[0] = null ? 1 : 0;
    const Integer bytes = c.KeyColumnSize - c.PrefixPadding - 1;
    if (null)
      std::memset(k + 1, 0, static_cast<std::size_t>(c.KeyColumnSize - 1));
    else {
      std::memcpy(k + 1, record + c.DataOffset, static_cast<std::size_t>(bytes));
      std::memset(k + 1 + bytes, 0, static_cast<std::size_t>(c.PrefixPadding));
    }
  }
}

void TABSRecordKeyRef::BuildFullKey(const Byte* record, Byte* fullKey) const {
  for (const TABSKeyColumn& c : Columns) {
    Byte* k = fullKey + c.FullKeyOffset;
    const bool null = GetBufferBit(c.FieldNo, record);
    k[0] = null ? 1 : 0;
    if (null)
      std::memset(k + 1, 0, static_cast<std::size_t>(c.FullKeyColumnSize - 1));
    else
      std::memcpy(k + 1, record + c.DataOffset, static_cast<std::size_t>(c.FullKeyColumnSize - 1));
  }
}

void TABSRecordKeyRef::SetPartialLengths(const Byte* record, bool partial) {
  for (std::size_t i = 0; i < Columns.size(); ++i) {
    const TABSKeyColumn& c = Columns[i];
    Integer length = -1;
    if (partial && !GetBufferBit(c.FieldNo, record) && IsStringDataType(c.DataType)) {
      const Byte* data = record + c.DataOffset;
      const Integer size = c.FullKeyColumnSize - 1;
      length = 0;
      if (IsWideStringDataType(c.DataType))
        while (2 * length + 1 < size && (data[2 * length] | data[2 * length + 1]) != 0) ++length;
      else
        while (length < size && data[length] != 0) ++length;
    }
    CompareLengths[i] = length;
  }
}

void TABSRecordKeyRef::ReadRecordFullKey(const TABSRecordID& id, Byte* fullKey, Integer session) const {
  TABSMemoryBuffer record(std::max(RecordSize, 1), true);
  if (!RecordReader || !RecordReader(session, id, record.get()))
    throw EABSException(20170, "Cannot retrieve record for index");
  BuildFullKey(record.get(), fullKey);
}

namespace {
// Integer types of one width compare directly, exactly as the general comparison would;
// false for other types.
inline bool CompareIntegers(Byte dataType, const Byte* x, const Byte* y, Integer& result) {
  switch (dataType) {
    case 5:
      result = CompareAs<int8_t>(x, y);
      return true;
    case 6:
      result = CompareAs<int16_t>(x, y);
      return true;
    case 7:
    case 15:
    case 16:
      result = CompareAs<int32_t>(x, y);
      return true;
    case 8:
      result = CompareAs<int64_t>(x, y);
      return true;
    case 9:
      result = CompareAs<uint8_t>(x, y);
      return true;
    case 10:
      result = CompareAs<uint16_t>(x, y);
      return true;
    case 11:
      result = CompareAs<uint32_t>(x, y);
      return true;
    default:
      return false;
  }
}
}  // namespace

Integer TABSRecordKeyRef::CompareColumn(const TABSKeyColumn& c, Integer length, const Byte* a, const Byte* b,
                                        Integer size) const {
  const bool nullA = a[0] != 0, nullB = b[0] != 0;
  if (nullA || nullB) return nullA == nullB ? 0 : (nullA ? -1 : 1);
  Integer r;
  if (CompareIntegers(c.DataType, a + 1, b + 1, r)) return r;
  return ResultSign(CompareDataValuesSized(a + 1, size, b + 1, size, c.DataType, c.DataType, false, false, length,
                                           c.CaseInsensitive, kDefaultLocale));
}

Integer TABSRecordKeyRef::CompareStoredKeys(const Byte* key1, const Byte* key2, bool resolve, Integer session,
                                            const void* id1, const void* id2) {
  for (Integer i = 0; i < ColumnCount; ++i) {
    const TABSKeyColumn& c = Columns[static_cast<std::size_t>(i)];
    const Byte* a = key1 + c.KeyOffset;
    const Byte* b = key2 + c.KeyOffset;
    Integer r;
    if ((a[0] | b[0]) == 0 && CompareIntegers(c.DataType, a + 1, b + 1, r)) {  // the common case, quickly
      if (r != 0) return c.Descending ? -r : r;
      continue;
    }
    const Integer partial = CompareLengths[static_cast<std::size_t>(i)];
    const Integer length = partial < 0 ? -1 : std::min(partial, c.KeyColumnSize - c.PrefixPadding);
    const Integer size = c.KeyColumnSize - 1;
    r = CompareColumn(c, length, a, b, size);
    if (r == 0 && c.PrefixPadding != 0) {
      // Without the second entry's record the tie cannot be settled, and the later columns
      // would order the keys by something other than the tree's order (the whole values
      // first): the keys count as equal. Every resolving search passes the entry's record.
      if (!resolve || !id2) return 0;
      // Does key1's text fill the whole prefix? Then the stored values may be cut short.
      std::vector<Byte> marked(a, a + c.KeyColumnSize);
      marked[static_cast<std::size_t>(c.KeyColumnSize - 2)] = 1;
      if (CompareColumn(c, length, marked.data(), b, size) != 0) {
        TABSMemoryBuffer full1(FullKeySize, true), full2(FullKeySize, true);
        TABSRecordID rid2;
        std::memcpy(&rid2, id2, sizeof rid2);
        if (id1) {
          TABSRecordID rid1;
          std::memcpy(&rid1, id1, sizeof rid1);
          ReadRecordFullKey(rid1, full1.get(), session);
        } else {
          if (!RecordBuffer) throw EABSException(20170, "Cannot retrieve record for index");
          BuildFullKey(RecordBuffer, full1.get());
        }
        ReadRecordFullKey(rid2, full2.get(), session);
        return CompareFullKeys(full1.get(), full2.get());
      }
    }
    if (c.Descending) r = -r;
    if (r != 0) return r;
  }
  return 0;
}

Integer TABSRecordKeyRef::CompareFullKeys(const Byte* key1, const Byte* key2) {
  for (Integer i = 0; i < ColumnCount; ++i) {
    const TABSKeyColumn& c = Columns[static_cast<std::size_t>(i)];
    Integer r = CompareColumn(c, CompareLengths[static_cast<std::size_t>(i)], key1 + c.FullKeyOffset,
                              key2 + c.FullKeyOffset, c.FullKeyColumnSize - 1);
    if (c.Descending) r = -r;
    if (r != 0) return r;
  }
  return 0;
}

bool TABSRecordKeyRef::GetIntegerKeyShape(TABSIntegerKeyShape& shape) const {
  if (ColumnCount != 1 || Columns.empty()) return false;
  const TABSKeyColumn& c = Columns[0];
  if (c.PrefixPadding != 0) return false;
  // The widths and signs are CompareIntegers' own.
  switch (c.DataType) {
    case 5: shape.Width = 1; shape.Signed = true; break;
    case 6: shape.Width = 2; shape.Signed = true; break;
    case 7:
    case 15:
    case 16: shape.Width = 4; shape.Signed = true; break;
    case 8: shape.Width = 8; shape.Signed = true; break;
    case 9: shape.Width = 1; shape.Signed = false; break;
    case 10: shape.Width = 2; shape.Signed = false; break;
    case 11: shape.Width = 4; shape.Signed = false; break;
    default: return false;
  }
  shape.Offset = c.KeyOffset;
  shape.Marker = true;
  shape.Descending = c.Descending;
  return true;
}

bool TABSRecordKeyRef::HasPrefixColumns() const {
  for (const TABSKeyColumn& c : Columns)
    if (c.PrefixPadding != 0) return true;
  return false;
}
