// TABSRecordKeyRef: the keys of a record index, built from the field values of a record
// buffer by an index definition, compared column by column with descending and
// case-insensitive columns, nulls before every value, text by the locale collation, and
// string columns indexed by a prefix only.
//
// Key layouts. Every column starts with a null marker byte (1 null, 0 not null):
//   stored key (what B-tree entries hold): marker + the field's memory-size bytes; a prefix
//     column (an index column whose Length is below the field's memory size) holds marker +
//     Length bytes + 2 zero bytes. Columns follow each other without gaps.
//   full key (built for comparisons only): marker + the whole field data for every column.
// A null column's data bytes are zero.
#pragma once

#include <functional>

#include "dbengine/storage/btree_key_ref.h"
#include "dbengine/storage/meta_object_defs.h"
#include "dbengine/storage/record_id.h"

// Reads the record with the id for the session into a record buffer; false when it cannot.
using TABSRecordReader = std::function<bool(Integer session, const TABSRecordID& id, Byte* record)>;

class TABSRecordKeyRef : public TABSBTreeKeyRef {
 public:
  TABSRecordKeyRef() = default;

  void SetColumnCount(Integer n) override;
  // Lays out the columns of the index over the table's fields. 20043 "Cannot find index
  // field '%s'" for a missing field, 20295 "Cannot index BLOB field '%s'..." for a BLOB.
  // REQUIRES fieldDefs laid out (CalculateLayout). The value size stays the owner's to set.
  void Prepare(const TABSIndexDef& indexDef, const TABSFieldDefs& fieldDefs);
  // The stored key of a record buffer (remembered for prefix ties); the full key.
  void BuildKey(const Byte* record, Byte* key);
  void BuildFullKey(const Byte* record, Byte* fullKey) const;
  // With partial, text columns of the record compare over the record's text length only
  // (a search for "ab" finds "abc"); without, whole values.
  void SetPartialLengths(const Byte* record, bool partial);
  // The full key of the stored record id; 20170 "Cannot retrieve record for index".
  void ReadRecordFullKey(const TABSRecordID& id, Byte* fullKey, Integer session) const;

  // Over the first ColumnCount columns: the first unequal column decides, negated when
  // descending. A tie on a prefix column ends the comparison with 0 unless resolve is set
  // and key2's record id is given: when key1's text fills the whole prefix, both records'
  // full keys decide (key1's from id1, or from the record of the last BuildKey).
  Integer CompareStoredKeys(const Byte* key1, const Byte* key2, bool resolve, Integer session, const void* id1,
                            const void* id2) override;
  Integer CompareFullKeys(const Byte* key1, const Byte* key2) override;
  bool HasPrefixColumns() const override;
  bool GetIntegerKeyShape(TABSIntegerKeyShape& shape) const override;

  const Byte* RecordBuffer = nullptr;   // the record the last stored key was built from
  TABSRecordReader RecordReader;        // reads records for prefix ties
  Integer RecordSize = 0;               // bytes of a record buffer
  std::vector<Integer> CompareLengths;  // per column: -1 whole values, else characters compared

 private:
  // -1, 0 or 1 for one column's data after the markers.
  Integer CompareColumn(const TABSKeyColumn& c, Integer length, const Byte* a, const Byte* b, Integer size) const;
};
