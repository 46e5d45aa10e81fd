#include "dbengine/storage/record_bitmap.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/storage/table_data.h"

namespace {
// A position the bit array can hold; 10429 otherwise.
Integer ToPosition(Int64 n) {
  if (n < 0 || n >= std::numeric_limits<Integer>::max())
    throw EABSException(10429, "Invalid bit no = %d, number of bits = %d", {n, Int64{0}});
  return static_cast<Integer>(n);
}
}  // namespace

TABSRecordBitmap::TABSRecordBitmap(TABSTableData* table) : Table(table) {
  if (table == nullptr) throw EABSException(10425, "Nil pointer occured");
}

bool TABSRecordBitmap::IsStale() const { return Table && Table->RecordManager->ChangeCounter != Stamp; }

void TABSRecordBitmap::Invalidate() {
  Valid = false;
  Bits.SetSize(0);
  Base = 0;
  Changed();
}

void TABSRecordBitmap::SetSize(Integer n) {
  Rebase();
  Bits.SetSize(n);
  Changed();
}

void TABSRecordBitmap::SetAllBits() {
  Rebase();
  Bits.SetAllBits();
  Changed();
}

void TABSRecordBitmap::Rebase() {
  const Integer count = Bits.GetBitCount();
  if (Base == 0) return;
  if (count == 0)
    Base = 0;
  else
    Cover(0, Base + count - 1);
}

void TABSRecordBitmap::CheckRecNo(Int64 n) const {
  // Checked here in 64 bits: cut to the bit array's 32, a number beyond the set bits could
  // name one of them.
  const Integer set = Bits.GetSetBitCount();
  if (n < 1 || n > set) throw EABSException(10428, "Invalid bit no = %d, number of bits = %d", {n - 1, Int64{set}});
}

void TABSRecordBitmap::Changed() {
  static std::atomic<Int64> versions{0};
  Version = ++versions;
}

Integer TABSRecordBitmap::PhysicalPosition(const TABSRecordID& id) const {
  return ToPosition(Table->RecordIdToPhysicalNo(id));
}

Integer TABSRecordBitmap::PathPosition(Integer indexId, const TABSKeyPath& path) const {
  return ToPosition(Table->KeyPathToPosition(indexId, path));
}

void TABSRecordBitmap::Cover(Integer low, Integer high) {
  const Integer count = Bits.GetBitCount();
  if (count == 0) {
    Base = low - low % 64;
    Bits.SetSize(high - Base + 1);
    return;
  }
  if (low < Base) {
    // Rare (a record written on a page before the others): the bits move up.
    const Integer base = low - low % 64, shift = Base - base;
    std::vector<Integer> set;
    for (Integer bit = -1; Bits.FindSetBit(bit < 0, true, bit, bit);) set.push_back(bit);
    Bits.SetSize(0);
    Bits.SetSize(std::max(count + shift, high - base + 1));
    for (Integer bit : set) Bits.SetBit(bit + shift, true);
    Base = base;
    return;
  }
  if (high - Base >= count) Bits.SetSize(high - Base + 1);
}

void TABSRecordBitmap::SetPosition(Integer position, bool value) {
  // Positions below Base read as clear already. A clear beyond the array still grows it, as
  // a set would: the record stays inside the bitmap, so its record number counts the set
  // bits before it rather than reading as beyond the bitmap.
  if (!value && position < Base) return;
  Cover(position, position);
  Bits.SetBit(position - Base, value);
  Changed();
}

void TABSRecordBitmap::SetPositions(const std::vector<Integer>& positions) {
  if (positions.empty()) return;
  const auto [lowest, highest] = std::minmax_element(positions.begin(), positions.end());
  Cover(*lowest, *highest);
  Bits.SetBits(positions.data(), positions.size(), Base);
  Changed();
}

void TABSRecordBitmap::SetRecordBit(const TABSRecordID& id) {
  if (IndexNumbered)
    Invalidate();
  else
    SetPosition(PhysicalPosition(id), true);
}

void TABSRecordBitmap::ClearRecordBit(const TABSRecordID& id) {
  if (IndexNumbered)
    Invalidate();
  else
    SetPosition(PhysicalPosition(id), false);
}

void TABSRecordBitmap::SetKeyPathBit(Integer indexId, const TABSKeyPath& path) {
  SetPosition(PathPosition(indexId, path), true);
}

void TABSRecordBitmap::ClearKeyPathBit(Integer indexId, const TABSKeyPath& path) {
  SetPosition(PathPosition(indexId, path), false);
}

bool TABSRecordBitmap::IsKeyPathSet(Integer indexId, const TABSKeyPath& path) const {
  const Integer bit = PathPosition(indexId, path) - Base;
  return bit >= 0 && bit < Bits.GetBitCount() && Bits.GetBit(bit);
}

namespace {
// 1 + the set bits before bit; -1 beyond the array (a bit before it has none before it).
Int64 RecNoOfBit(const TABSBitsArray& bits, Integer bit) {
  if (bit >= bits.GetBitCount()) return -1;
  if (bit < 0) return 1;
  return bits.GetSetBitOrdinal(bit) + (bits.GetBit(bit) ? 1 : 2);
}
}  // namespace

Int64 TABSRecordBitmap::GetRecNoByRecordId(const TABSRecordID& id) const {
  return RecNoOfBit(Bits, PhysicalPosition(id) - Base);
}

Int64 TABSRecordBitmap::GetRecNoByKeyPath(Integer indexId, const TABSKeyPath& path) const {
  return RecNoOfBit(Bits, PathPosition(indexId, path) - Base);
}

void TABSRecordBitmap::GetRecordIdByRecNo(TABSRecordID& id, Int64 n) const {
  CheckRecNo(n);
  Table->PhysicalNoToRecordId(id, Int64{Base} + Bits.FindNthSetBit(static_cast<Integer>(n - 1)));
}

void TABSRecordBitmap::GetKeyPathByRecNo(Integer indexId, TABSKeyPath& path, Int64 n) const {
  CheckRecNo(n);
  Table->PositionToKeyPath(indexId, Int64{Base} + Bits.FindNthSetBit(static_cast<Integer>(n - 1)), path);
}

bool TABSRecordBitmap::FindRecord(bool fromEnd, bool forward, TABSRecordID& id, const TABSRecordID& current) const {
  Integer bit;
  if (!Bits.FindSetBit(fromEnd, forward, fromEnd ? 0 : PhysicalPosition(current) - Base, bit)) return false;
  Table->PhysicalNoToRecordId(id, Int64{Base} + bit);
  return true;
}

bool TABSRecordBitmap::FindKeyPath(bool fromEnd, bool forward, Integer indexId, TABSKeyPath& path,
                                   const TABSKeyPath& current) const {
  Integer bit;
  if (!Bits.FindSetBit(fromEnd, forward, fromEnd ? 0 : PathPosition(indexId, current) - Base, bit)) return false;
  Table->PositionToKeyPath(indexId, Int64{Base} + bit, path);
  return true;
}
