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
  Changed();
}

void TABSRecordBitmap::Changed() {
  static std::atomic<Int64> versions{0};
  Version = ++versions;
}

Integer TABSRecordBitmap::PhysicalPosition(const TABSRecordID& id) const {
  return ToPosition(Table->RecordIdToPhysicalNo(id));
}

Integer TABSRecordBitmap::PathPosition(Integer indexId, const TABSKeyPath& path) const {
  return ToPosition(path.ToNumber(Table->IndexManager->GetIndex(indexId)->GetKeysPerPage()));
}

void TABSRecordBitmap::SetPosition(Integer position, bool value) {
  if (position >= Bits.GetBitCount()) {
    if (!value) return;
    Bits.SetSize(position + 1);
  }
  Bits.SetBit(position, value);
  Changed();
}

void TABSRecordBitmap::SetPositions(const std::vector<Integer>& positions) {
  if (positions.empty()) return;
  const Integer highest = *std::max_element(positions.begin(), positions.end());
  if (highest >= Bits.GetBitCount()) Bits.SetSize(highest + 1);
  for (Integer position : positions) Bits.SetBit(position, true);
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
  const Integer position = PathPosition(indexId, path);
  return position < Bits.GetBitCount() && Bits.GetBit(position);
}

Int64 TABSRecordBitmap::GetRecNoByRecordId(const TABSRecordID& id) const {
  const Integer position = PhysicalPosition(id);
  if (position >= Bits.GetBitCount()) return -1;
  return Bits.GetSetBitOrdinal(position) + (Bits.GetBit(position) ? 1 : 2);
}

Int64 TABSRecordBitmap::GetRecNoByKeyPath(Integer indexId, const TABSKeyPath& path) const {
  const Integer position = PathPosition(indexId, path);
  if (position >= Bits.GetBitCount()) return -1;
  return Bits.GetSetBitOrdinal(position) + (Bits.GetBit(position) ? 1 : 2);
}

void TABSRecordBitmap::GetRecordIdByRecNo(TABSRecordID& id, Int64 n) const {
  Table->PhysicalNoToRecordId(id, Bits.FindNthSetBit(static_cast<Integer>(n - 1)));
}

void TABSRecordBitmap::GetKeyPathByRecNo(Integer indexId, TABSKeyPath& path, Int64 n) const {
  path.FromNumber(Bits.FindNthSetBit(static_cast<Integer>(n - 1)),
                  Table->IndexManager->GetIndex(indexId)->GetKeysPerPage());
}

bool TABSRecordBitmap::FindRecord(bool fromEnd, bool forward, TABSRecordID& id, const TABSRecordID& current) const {
  Integer bit;
  if (!Bits.FindSetBit(fromEnd, forward, fromEnd ? 0 : PhysicalPosition(current), bit)) return false;
  Table->PhysicalNoToRecordId(id, bit);
  return true;
}

bool TABSRecordBitmap::FindKeyPath(bool fromEnd, bool forward, Integer indexId, TABSKeyPath& path,
                                   const TABSKeyPath& current) const {
  Integer bit;
  if (!Bits.FindSetBit(fromEnd, forward, fromEnd ? 0 : PathPosition(indexId, current), bit)) return false;
  path.FromNumber(bit, Table->IndexManager->GetIndex(indexId)->GetKeysPerPage());
  return true;
}
