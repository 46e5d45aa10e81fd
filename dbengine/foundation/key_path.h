// TABSKeyPath: a position in a B-tree as the chain of (page, entry position, entry count)
// from the root (level 0) down to a leaf entry. The B-tree operations fill it, the record
// index navigates with it, and it converts to a number that orders positions the way the
// index orders its entries (record bitmaps of restricted cursors, the index position cache).
#pragma once

#include "platform/classes/object.h"
#include "platform/rtl/types.h"

struct TABSKeyPathEntry {
  Integer PageNo = 0;      // page of this level
  Integer Position = 0;    // the entry's index in that page
  Integer EntryCount = 0;  // entries the page had when the level was recorded
};

class TABSKeyPath : public TObject {
 public:
  static constexpr Integer MaxLevels = 32;

  // Empty: Count and Level 0.
  TABSKeyPath() = default;

  void Reset() { Count = Level = 0; }
  // Copies count, level and the levels in use.
  void Assign(const TABSKeyPath& path);
  // Writes the level at Level, then raises Level and Count by one. A 33rd level raises
  // 20051 "Invalid index key path" instead of writing past the path.
  void Push(Integer pageNo, Integer position, Integer entryCount);
  // Lowers Level and Count by one; an empty path raises 20051.
  void Pop();
  void IncLevel() { ++Level; }
  void DecLevel() { --Level; }
  // The page number at Level; a level outside 0..MaxLevels - 1 raises 20051.
  Integer PageAtLevel() const;
  // -1, 0 or 1 by the positions from the root down. Paths of different depth raise 20051,
  // a level on different pages 20052 "Invalid index key path": they are not of one tree.
  Integer Compare(const TABSKeyPath& other) const;
  // The fraction of the index that lies before the entry, 0 <= result < 1 for a sound path.
  Double GetRelativePosition() const;
  // The path read as digits in base keysPerPage + 1, the root's digit most significant:
  // sum of (position + 1) * (keysPerPage + 1)^(Count - 1 - level).
  // REQUIRES keysPerPage exceeds every position of the path; the result is at least 1 for
  // a non-empty path.
  Int64 ToNumber(Integer keysPerPage) const;
  // The inverse of ToNumber: as many levels as number has digits, positions = digit - 1,
  // page numbers -1, entry counts 0. REQUIRES number >= 1; a number with more than
  // MaxLevels digits, or keysPerPage < 1, raises 20051.
  void FromNumber(Int64 number, Integer keysPerPage);

  TABSKeyPathEntry Entries[MaxLevels];
  Integer Count = 0;  // levels in use
  Integer Level = 0;  // the level the next push writes; the B-tree operations' current level
};
