// TABSMemoryRecordManager: the records of an in-memory table as fixed-size slots in one
// growing memory block, with a deletion bitmap (bit set = slot free). A new record goes above
// the highest live slot, so a freed slot is used again only once no live slot lies above it;
// the blocks shrink only when the table is emptied.
#pragma once

#include "dbengine/storage/record_manager.h"

class TABSMemoryRecordManager : public TABSBaseRecordManager {
 public:
  // 10011 "Invalid record size = 0" for a record size of 0.
  TABSMemoryRecordManager(Integer recordSize, Integer growthStep);
  ~TABSMemoryRecordManager() override;

  void EmptyTable(Integer session) override;
  bool InsertRecord(Integer session, const Byte* record, TABSRecordID& id) override;
  bool UpdateRecord(Integer session, const Byte* record, const TABSRecordID& id) override;
  bool DeleteRecord(Integer session, const TABSRecordID& id) override;
  // Results: read; eof for next past the highest live slot (and for an empty table); bof for
  // prior below the lowest; not found for current on a free slot. 10019 "Error retrieving
  // record" when the copy fails.
  void GetRecord(Integer session, TABSNavigationRequest& request) override;
  Integer CompareRecordIds(const TABSRecordID& a, const TABSRecordID& b) override;
  Int64 GetApproxRecNo(Integer session, const TABSRecordID& id) override;

  // Puts a deleted record back into its own slot (undoing its deletion); false when the slot
  // is live.
  bool RestoreRecord(const TABSRecordID& id, const Byte* record);
  // 1-based ordinal of the live slot among the live slots; -1 outside the capacity.
  Int64 GetPhysicalRecNo(Integer slot) const;
  // The slot of the n-th live record (1 <= n <= RecordCount).
  Integer SlotOfPhysicalRecNo(Int64 n) const;
  // A pointer to the stored record of a live slot, nullptr otherwise.
  const Byte* StoredRecord(const TABSRecordID& id) const;
  Integer GetCapacity() const { return capacity_; }
  bool IsLive(Integer slot) const;

 private:
  void Grow(Integer minCapacity);
  void MarkLive(Integer slot);

  Integer growthStep_;          // slots added at a time
  Integer capacity_ = 0;        // slots allocated
  Byte* data_ = nullptr;        // capacity_ * RecordSize bytes
  Byte* deleted_ = nullptr;     // ceil(capacity_ / 8) bytes, bit set = free slot
  Integer lowest_ = 0;          // lowest live slot (0 when empty)
  Integer highest_ = 0;         // highest live slot (0 when empty)
  bool noDeletions_ = true;     // no record was ever deleted: slot = ordinal - 1
};
