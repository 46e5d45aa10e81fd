// TABSRecordBitmap: the set of records a restricted cursor (filtered, ranged or distinct)
// may see: one bit per record position, set for a visible record. Positions are physical
// record numbers for a cursor without a current index, and numbers of key paths in the
// current index otherwise (index numbering), so that set bits come in the cursor's order.
// Once built it answers counts and record numbers without reading records; it is stale
// when the table's change counter has moved past its stamp.
#pragma once

#include <vector>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/storage/record_id.h"

class TABSTableData;

class TABSRecordBitmap : public TObject {
 public:
  // A bitmap of no table yet (a cursor that has not opened one).
  TABSRecordBitmap() = default;
  // 10425 "Nil pointer occured" for a nil table.
  explicit TABSRecordBitmap(TABSTableData* table);

  // The array holds the positions 0..n - 1.
  void SetSize(Integer n);
  bool IsStale() const;
  // Not valid, no bits.
  void Invalidate();
  // Every position of the array set, from 0.
  void SetAllBits();
  Int64 GetRecordCount() const { return Bits.GetSetBitCount(); }
  // In index numbering these invalidate the bitmap instead; otherwise the array grows to
  // hold the record's physical number.
  void SetRecordBit(const TABSRecordID& id);
  void ClearRecordBit(const TABSRecordID& id);
  void SetKeyPathBit(Integer indexId, const TABSKeyPath& path);
  void ClearKeyPathBit(Integer indexId, const TABSKeyPath& path);
  bool IsKeyPathSet(Integer indexId, const TABSKeyPath& path) const;
  // A scan that fills the bitmap gathers the positions of what it finds (the record's
  // physical number, or the key path's number in index numbering) and sets them together:
  // the array then grows once, to the same size the bits set one by one would give it.
  Integer RecordPosition(const TABSRecordID& id) const { return PhysicalPosition(id); }
  Integer KeyPathPosition(Integer indexId, const TABSKeyPath& path) const { return PathPosition(indexId, path); }
  void SetPositions(const std::vector<Integer>& positions);
  // 1 + the set bits before the position; -1 beyond the array.
  Int64 GetRecNoByRecordId(const TABSRecordID& id) const;
  Int64 GetRecNoByKeyPath(Integer indexId, const TABSKeyPath& path) const;
  // The n-th set bit (from 1) as a record id / key path; the bit array's error beyond them.
  void GetRecordIdByRecNo(TABSRecordID& id, Int64 n) const;
  void GetKeyPathByRecNo(Integer indexId, TABSKeyPath& path, Int64 n) const;
  // The next set bit after (forward) or before the current position, or the first / last
  // from an end.
  bool FindRecord(bool fromEnd, bool forward, TABSRecordID& id, const TABSRecordID& current) const;
  bool FindKeyPath(bool fromEnd, bool forward, Integer indexId, TABSKeyPath& path, const TABSKeyPath& current) const;

  // Bit i stands for position Base + i: a table of a large file has physical numbers far
  // from 0, and the bits begin at the lowest set so far (a multiple of 64), not at 0.
  TABSBitsArray Bits;             // one bit per position from Base
  Integer Base = 0;               // the position of bit 0
  TABSTableData* Table = nullptr;  // the table whose records the bits stand for
  bool Valid = false;              // holds every visible record
  bool IndexNumbered = false;      // positions are key-path numbers of the cursor's index
  Integer Stamp = -1;              // the table's change counter at the last reset
  // The records of the last fill in the order of the index its one range scan walked,
  // when that scan found them all: ScanIndex is that index's object id (else -1), and the
  // list holds while Version is ScanVersion and the bitmap is valid and not stale.
  std::vector<TABSRecordID> ScanOrder;
  // The records of ScanOrder, one after another in its order, as the scan read them (empty
  // where it did not read them all, or found more than it keeps).
  std::vector<Byte> ScanRecords;
  Integer ScanIndex = -1;
  Int64 ScanVersion = -1;
  // Taken afresh (never the same twice in the process) whenever the bits change through the
  // operations above, so that what was read by them can be known to still hold.
  Int64 Version = 0;

 private:
  Integer PhysicalPosition(const TABSRecordID& id) const;
  Integer PathPosition(Integer indexId, const TABSKeyPath& path) const;
  void SetPosition(Integer position, bool value);
  // Makes room for the positions low..high, moving the bits when low lies before Base.
  void Cover(Integer low, Integer high);
  // Moves the bits so that Base is 0.
  void Rebase();
  // 10428, the bit array's error, for a record number outside 1..the set bits.
  void CheckRecNo(Int64 n) const;
  void Changed();
};
