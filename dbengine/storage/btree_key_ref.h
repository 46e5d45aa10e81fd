// Key references: how the keys of one B-tree are laid out and compared. TABSBTreeKeyRef is
// the base the B-tree works with; TABSPageKeyRef keys the page indexes by a page number
// (TABSRecordKeyRef, in record_key_ref.h, keys record indexes by field values).
#pragma once

#include <vector>

#include "platform/classes/object.h"
#include "platform/rtl/types.h"

struct TABSKeyColumn {
  Integer KeyOffset = 0;          // offset of the column in a stored key
  Integer FullKeyOffset = 0;      // offset in a full key
  Integer DataOffset = 0;         // offset of the field's data in a record buffer
  Integer FieldNo = 0;            // the field's number: its bit in the null bitmap
  Integer KeyColumnSize = 0;      // marker + stored data (+ 2 padding bytes for a prefix column)
  Integer FullKeyColumnSize = 0;  // marker + the whole field data
  Integer PrefixPadding = 0;      // 2 for a prefix column, else 0
  Byte DataType = 0;              // the field's base data type
  bool Descending = false;
  bool CaseInsensitive = false;
};

// Where the one integer column that comparisons look at lies in a stored key and how it
// reads: what a search needs to compare keys in place, exactly as CompareStoredKeys would.
struct TABSIntegerKeyShape {
  Integer Offset = 0;       // of the column's marker (or of its value without a marker)
  Byte Width = 4;           // bytes of the value: 1, 2, 4 or 8
  bool Signed = true;
  bool Marker = true;       // a null marker byte (1 null, nulls first) precedes the value
  bool Descending = false;  // the order is reversed
};

class TABSBTreeKeyRef : public TObject {
 public:
  TABSBTreeKeyRef() = default;

  virtual void SetColumnCount(Integer n) { Columns.resize(static_cast<std::size_t>(n)); }
  // -1, 0 or 1. resolve allows reading records to settle ties of prefix columns; id1 and id2
  // are the record ids the keys belong to (nullptr when unknown).
  virtual Integer CompareStoredKeys(const Byte* key1, const Byte* key2, bool resolve, Integer session, const void* id1,
                                    const void* id2) = 0;
  virtual Integer CompareFullKeys(const Byte* key1, const Byte* key2) = 0;
  // Whether stored keys that compare equal without resolve may still differ (prefix columns).
  virtual bool HasPrefixColumns() const { return false; }
  // Whether comparisons look at a single integer column only (then shape says how it reads).
  virtual bool GetIntegerKeyShape(TABSIntegerKeyShape& shape) const {
    static_cast<void>(shape);
    return false;
  }

  Integer GetColumnCount() const { return static_cast<Integer>(Columns.size()); }
  // Zero-filled blocks of KeySize / FullKeySize bytes from the engine memory manager.
  Byte* AllocKey() const;
  Byte* AllocFullKey() const;
  static void FreeKey(Byte*& key);

  Integer KeySize = 0;      // bytes of a stored key
  Integer FullKeySize = 0;  // bytes of a full key
  Word ValueSize = 0;       // bytes of the value behind a key in a leaf entry
  Integer ColumnCount = 0;  // leading columns comparisons look at
  std::vector<TABSKeyColumn> Columns;
};

// One signed int32 column (a page number) at offset 0 in both layouts, no marker.
class TABSPageKeyRef : public TABSBTreeKeyRef {
 public:
  TABSPageKeyRef();

  // Compares the two int32 keys; ignores every other argument.
  Integer CompareStoredKeys(const Byte* key1, const Byte* key2, bool resolve, Integer session, const void* id1,
                            const void* id2) override;
  Integer CompareFullKeys(const Byte* key1, const Byte* key2) override;
  bool GetIntegerKeyShape(TABSIntegerKeyShape& shape) const override;
};
