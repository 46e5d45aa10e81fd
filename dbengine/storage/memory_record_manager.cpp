#include "dbengine/storage/memory_record_manager.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/memory_manager.h"

TABSMemoryRecordManager::TABSMemoryRecordManager(Integer recordSize, Integer growthStep)
    : growthStep_(growthStep > 0 ? growthStep : 1) {
  if (recordSize <= 0) throw EABSException(10011, "Invalid record size = %d", {recordSize});
  RecordSize = recordSize;
}

TABSMemoryRecordManager::~TABSMemoryRecordManager() { EmptyTable(-2); }

bool TABSMemoryRecordManager::IsLive(Integer slot) const {
  return slot >= 0 && slot < capacity_ && RecordCount > 0 && slot >= lowest_ && slot <= highest_ &&
         !GetBufferBit(slot, deleted_);
}

namespace {
void FreeIfAny(Byte*& block) {
  if (block == nullptr) return;
  void* p = block;
  MemoryManager.FreeAndNillMem(p);
  block = nullptr;
}

// The block resized to size bytes (a new one when there is none).
void Resize(Byte*& block, Int64 size) {
  void* p = block;
  if (p == nullptr)
    p = MemoryManager.GetMem(size);
  else
    MemoryManager.ReallocMem(p, size);
  block = static_cast<Byte*>(p);
}
}  // namespace

void TABSMemoryRecordManager::EmptyTable(Integer) {
  FreeIfAny(data_);
  FreeIfAny(deleted_);
  capacity_ = 0;
  RecordCount = 0;
  lowest_ = highest_ = 0;
}

void TABSMemoryRecordManager::Grow(Integer minCapacity) {
  // By the growth step. Growing by half the capacity as well measured no faster: the heap
  // grows a large block by moving its pages rather than copying its bytes. bench/memory_tables.sh, 200,000
  // inserts, ratio to SQLite in three alternating runs on a loaded machine: by half the
  // capacity 0.57, 0.78, 1.34; by the growth step 1.52, 1.08, 1.16.
  Integer capacity = capacity_;
  while (capacity <= minCapacity) capacity += growthStep_;
  Resize(data_, static_cast<Int64>(capacity) * RecordSize);
  // Slots beyond the old capacity start free, so that the deletion bits stay exact.
  Resize(deleted_, (capacity + 7) / 8);
  for (Integer s = capacity_; s < capacity; ++s) SetBufferBit(true, s, deleted_);
  capacity_ = capacity;
}

void TABSMemoryRecordManager::MarkLive(Integer slot) {
  SetBufferBit(false, slot, deleted_);
  if (RecordCount == 0 || slot < lowest_) lowest_ = slot;
  if (RecordCount == 0 || slot > highest_) highest_ = slot;
  ++RecordCount;
  ++ChangeCounter;
}

bool TABSMemoryRecordManager::InsertRecord(Integer, const Byte* record, TABSRecordID& id) {
  const Integer slot = RecordCount > 0 ? highest_ + 1 : 0;
  try {
    if (slot >= capacity_) Grow(slot);
  } catch (const std::exception&) {
    return false;
  }
  std::memcpy(data_ + static_cast<Int64>(slot) * RecordSize, record, static_cast<std::size_t>(RecordSize));
  MarkLive(slot);
  id.PageNo = slot;
  id.RecordNo = 0;
  return true;
}

bool TABSMemoryRecordManager::RestoreRecord(const TABSRecordID& id, const Byte* record) {
  const Integer slot = id.PageNo;
  if (slot < 0 || IsLive(slot)) return false;
  if (slot >= capacity_) Grow(slot);
  std::memcpy(data_ + static_cast<Int64>(slot) * RecordSize, record, static_cast<std::size_t>(RecordSize));
  MarkLive(slot);
  return true;
}

bool TABSMemoryRecordManager::UpdateRecord(Integer, const Byte* record, const TABSRecordID& id) {
  // A deleted slot inside the live range is refused too: writing into it would report an
  // update of a record that no reader can see any more.
  if (!IsLive(id.PageNo)) return false;
  std::memcpy(data_ + static_cast<Int64>(id.PageNo) * RecordSize, record, static_cast<std::size_t>(RecordSize));
  ++ChangeCounter;
  return true;
}

bool TABSMemoryRecordManager::DeleteRecord(Integer, const TABSRecordID& id) {
  const Integer slot = id.PageNo;
  if (!IsLive(slot)) return false;
  SetBufferBit(true, slot, deleted_);
  --RecordCount;
  if (RecordCount == 0) {
    lowest_ = highest_ = 0;
  } else {
    if (slot == lowest_)
      while (GetBufferBit(lowest_, deleted_)) ++lowest_;
    if (slot == highest_)
      while (GetBufferBit(highest_, deleted_)) --highest_;
  }
  noDeletions_ = false;
  ++ChangeCounter;
  return true;
}

void TABSMemoryRecordManager::GetRecord(Integer, TABSNavigationRequest& request) {
  Integer slot = request.RecordID.PageNo;
  Byte result = nrNotFound;
  if (RecordCount == 0) {
    result = nrEof;
  } else if (request.Bof) {
    if (request.Mode == nmNext) {
      slot = lowest_;
      request.Bof = false;
      result = nrRead;
    } else {
      result = request.Mode == nmPrior ? nrBof : nrNotFound;
    }
  } else if (request.Eof) {
    if (request.Mode == nmPrior) {
      slot = highest_;
      request.Eof = false;
      result = nrRead;
    } else {
      result = request.Mode == nmNext ? nrEof : nrNotFound;
    }
  } else if (request.Mode == nmCurrent) {
    result = IsLive(slot) ? nrRead : nrNotFound;
  } else if (request.Mode == nmNext) {
    result = nrEof;
    if (slot < capacity_ - 1) {
      // From a slot below the lowest (a record deleted there) the walk starts at the lowest.
      Integer s = slot < lowest_ ? lowest_ : slot + 1;
      for (; s <= highest_; ++s)
        if (!GetBufferBit(s, deleted_)) {
          result = nrRead;
          break;
        }
      // Run off the end, the id stays where the walk stopped, one past the highest live slot.
      slot = s;
    }
  } else if (request.Mode == nmPrior) {
    result = nrBof;
    if (slot >= 1) {
      Integer s = slot > highest_ ? highest_ : slot - 1;
      for (; s >= lowest_ && s >= 0; --s)
        if (!GetBufferBit(s, deleted_)) {
          result = nrRead;
          break;
        }
      slot = s;
    }
  }
  request.Result = result;
  if (RecordCount == 0) return;
  request.RecordID.PageNo = slot;
  request.RecordID.RecordNo = 0;
  if (result != nrRead) return;
  if (request.RecordBuffer == nullptr) throw EABSException(10019, "Error retrieving record");
  std::memcpy(request.RecordBuffer, data_ + static_cast<Int64>(slot) * RecordSize,
              static_cast<std::size_t>(RecordSize));
}

Integer TABSMemoryRecordManager::CompareRecordIds(const TABSRecordID& a, const TABSRecordID& b) {
  return a.PageNo < b.PageNo ? -1 : (a.PageNo > b.PageNo ? 1 : 0);
}

Int64 TABSMemoryRecordManager::GetApproxRecNo(Integer, const TABSRecordID& id) {
  const Integer slot = id.PageNo;
  if (RecordCount == 0 || slot < lowest_ || slot > highest_) return -1;
  if (RecordCount == 1 || highest_ == lowest_) return 1;
  // The slot's share of the live span, scaled to the records: low slots give low numbers, and
  // the estimate stays within 1 .. count however sparse the live slots are (scaled by the
  // span instead, a few records far apart would be numbered far beyond their count).
  const double share = static_cast<double>(slot - lowest_) / static_cast<double>(highest_ - lowest_);
  return static_cast<Int64>(std::nearbyint(share * static_cast<double>(RecordCount - 1))) + 1;
}

namespace {
// Entry b: the live slots (0 bits) among the eight slots of a deletion-bitmap byte b.
constexpr std::array<Byte, 256> kLiveCount = [] {
  std::array<Byte, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = static_cast<Byte>(8 - std::popcount(static_cast<unsigned>(b)));
  return table;
}();
}  // namespace

Int64 TABSMemoryRecordManager::GetPhysicalRecNo(Integer slot) const {
  if (slot < 0 || slot >= capacity_) return -1;
  if (noDeletions_) return slot + 1;
  // Whole bytes below the slot's byte by the table, then the slot's own byte bit by bit.
  Int64 n = 0;
  const Integer last = slot / 8;
  for (Integer b = 0; b < last; ++b) n += kLiveCount[deleted_[b]];
  for (Integer s = last * 8; s <= slot; ++s)
    if (!GetBufferBit(s, deleted_)) ++n;
  return n;
}

Integer TABSMemoryRecordManager::SlotOfPhysicalRecNo(Int64 n) const {
  if (noDeletions_) return static_cast<Integer>(n - 1);
  if (n < 1 || n > RecordCount) return -1;
  // Bytes are added up until the one that holds the n-th live slot; bits beyond the
  // capacity lie above every live slot of the last byte, so they are never reached.
  const Integer bytes = (capacity_ + 7) / 8;
  Int64 seen = 0;
  for (Integer b = 0; b < bytes; ++b) {
    const Int64 live = kLiveCount[deleted_[b]];
    if (seen + live < n) {
      seen += live;
      continue;
    }
    for (Integer s = b * 8; s < capacity_; ++s)
      if (!GetBufferBit(s, deleted_) && ++seen == n) return s;
    break;
  }
  return -1;
}

const Byte* TABSMemoryRecordManager::StoredRecord(const TABSRecordID& id) const {
  return IsLive(id.PageNo) ? data_ + static_cast<Int64>(id.PageNo) * RecordSize : nullptr;
}
