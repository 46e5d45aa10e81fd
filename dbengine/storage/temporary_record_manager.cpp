#include "dbengine/storage/temporary_record_manager.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/storage/temporary_page_manager.h"
#include "platform/rtl/bulk_memory.h"

namespace {
constexpr Int64 kNumberMask = (Int64{1} << 48) - 1;
}  // namespace

Int64 TABSTemporaryRecordManager::NumberOf(const TABSRecordID& id) {
  Int64 n = 0;
  std::memcpy(&n, &id, sizeof id);
  return n & kNumberMask;
}

TABSRecordID TABSTemporaryRecordManager::IdOf(Int64 number) {
  TABSRecordID id;
  const Int64 n = number & kNumberMask;
  std::memcpy(static_cast<void*>(&id), &n, sizeof id);
  return id;
}

namespace {
constexpr Integer kFirstRoom = 16;  // records the first in-memory room holds
// Bytes of rooms an emptied table keeps for its next records.
constexpr std::size_t kKeptRoomBytes = std::size_t{4} << 20;
}  // namespace

TABSTemporaryRecordManager::TABSTemporaryRecordManager(Integer recordSize, Integer writeBufferCapacity,
                                                       Integer growthStep, bool memoryOnly)
    : writeBufferCapacity_(std::max(writeBufferCapacity, 1)), inMemoryMaximum_(0),
      growthStep_(std::max(growthStep, 1)), memoryOnly_(memoryOnly) {
  if (recordSize <= 0) throw EABSException(10124, "Invalid record size = %d", {recordSize});
  RecordSize = recordSize;
  inMemoryMaximum_ = TemporaryMemoryBudget() / recordSize;
  writeBuffer_.resize(static_cast<std::size_t>(writeBufferCapacity_) * static_cast<std::size_t>(recordSize));
}

TABSTemporaryRecordManager::~TABSTemporaryRecordManager() { FreeRooms(); }

void TABSTemporaryRecordManager::FreeRoom(TRoom& room) {
  if (room.Mapped) bulk::UnmapPages(room.Data, room.Bytes);
  else bulk::Free(room.Data, room.Bytes);
  room = TRoom();
}

void TABSTemporaryRecordManager::FreeRooms() {
  for (TRoom& room : inMemory_) FreeRoom(room);
  inMemory_.clear();
  inMemory_.shrink_to_fit();
}

void TABSTemporaryRecordManager::FreeRoomsBeyondKept() {
  // Every room but the last is whole (growthStep_ records), so the rooms kept hold the
  // first records up to their bytes, and InsertRecord grows the last of them as before.
  std::size_t kept = 0, bytes = 0;
  while (kept < inMemory_.size() && inMemory_[kept].Data != nullptr &&
         bytes + inMemory_[kept].Bytes <= kKeptRoomBytes)
    bytes += inMemory_[kept++].Bytes;
  for (std::size_t r = kept; r < inMemory_.size(); ++r) FreeRoom(inMemory_[r]);
  inMemory_.resize(kept);
  inMemoryCapacity_ = static_cast<Int64>(bytes / static_cast<std::size_t>(RecordSize));
}

void TABSTemporaryRecordManager::EmptyTable(Integer) {
  // The change counter goes on: a cursor's record bitmap or a temporary index stamped before
  // the table was emptied must not pass for current once as many records are back.
  RecordCount = 0;
  bufferedCount_ = 0;
  FreeRoomsBeyondKept();
  inMemoryCount_ = 0;
  file_.reset();
}

Byte* TABSTemporaryRecordManager::InMemoryRecord(Int64 n) {
  return inMemory_[static_cast<std::size_t>(n / growthStep_)].Data + (n % growthStep_) * RecordSize;
}

void TABSTemporaryRecordManager::FlushWriteBuffer() {
  if (bufferedCount_ == 0) return;
  if (bufferedCount_ > writeBufferCapacity_)
    throw EABSException(10126, "Invalid record count = %d. Limit is %d", {bufferedCount_, writeBufferCapacity_});
  const Int64 position = (RecordCount - inMemoryMaximum_ - bufferedCount_) * RecordSize;
  SetPositionChecked(*file_, 10128, position);
  const Integer bytes = bufferedCount_ * RecordSize;
  if (file_->Write(writeBuffer_.data(), bytes) != bytes) throw EABSException(10125, "Error writing to stream");
  bufferedCount_ = 0;
}

bool TABSTemporaryRecordManager::InsertRecord(Integer, const Byte* record, TABSRecordID& id) {
  try {
    bool inMemory = inMemoryCount_ < inMemoryCapacity_;
    if (!inMemory && (memoryOnly_ || inMemoryCapacity_ < inMemoryMaximum_)) {
      // A result of a few rows is the common case: the room doubles from a few records up
      // to the growth step, so that a small result does not clear room for a thousand.
      const Int64 room = inMemoryCapacity_ / growthStep_;
      Int64 capacity = inMemoryCapacity_ + std::min(growthStep_, std::max<Integer>(kFirstRoom, inMemoryCapacity_));
      capacity = std::min(capacity, (room + 1) * growthStep_);
      if (!memoryOnly_) capacity = std::min(capacity, inMemoryMaximum_);
      if (static_cast<std::size_t>(room) >= inMemory_.size()) inMemory_.emplace_back();
      TRoom& r = inMemory_[static_cast<std::size_t>(room)];
      const auto bytes = static_cast<std::size_t>((capacity - room * growthStep_) * RecordSize);
      // The rooms an emptied table keeps (but the first, which grows) are pages of their own;
      // those beyond are freed when it is emptied, and come from the heap.
      // (The rooms before this one are whole.)
      const auto before = static_cast<std::size_t>(room * growthStep_ * RecordSize);
      const bool kept = room > 0 && before + bytes <= kKeptRoomBytes;
      if (!kept && !r.Mapped) {
        void* data = r.Data != nullptr ? bulk::Reallocate(r.Data, r.Bytes, bytes) : bulk::Allocate(bytes);
        if (data == nullptr) throw std::bad_alloc();
        r.Data = static_cast<Byte*>(data);
      } else {
        // (A room after the first is made whole, but the last before the budget: one kept
        // may grow again.)
        auto* data = static_cast<Byte*>(bulk::MapPages(bytes));
        if (data == nullptr) throw std::bad_alloc();
        if (r.Data != nullptr) {
          std::memcpy(data, r.Data, std::min(r.Bytes, bytes));
          FreeRoom(r);
        }
        r.Data = data;
        r.Mapped = true;
      }
      r.Bytes = bytes;
      inMemoryCapacity_ = capacity;
      inMemory = true;
    }
    if (inMemory) {
      std::memcpy(InMemoryRecord(inMemoryCount_), record, static_cast<std::size_t>(RecordSize));
      ++inMemoryCount_;
    } else {
      if (!file_) file_ = std::make_unique<TABSFileStream>(CreateTempFileName());
      FlushWriteBuffer();
      std::memcpy(writeBuffer_.data() + static_cast<std::size_t>(bufferedCount_) * RecordSize, record,
                  static_cast<std::size_t>(RecordSize));
      ++bufferedCount_;
    }
    id = IdOf(RecordCount);
    ++RecordCount;
    ++ChangeCounter;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TABSTemporaryRecordManager::ReadRecordByNo(Byte* record, Int64 n) {
  if (memoryOnly_ || n < inMemoryMaximum_) {
    if (n >= inMemoryCount_) throw EABSException(10127, "Error retrieving record");
    std::memcpy(record, InMemoryRecord(n), static_cast<std::size_t>(RecordSize));
    return;
  }
  FlushWriteBuffer();
  const Int64 position = (n - inMemoryMaximum_) * RecordSize;
  SetPositionChecked(*file_, 10129, position);
  const Integer read = file_->Read(record, RecordSize);
  if (read != RecordSize)
    throw EABSException(10130,
                        "Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read = %d",
                        {position, file_->GetSize(), RecordSize, read});
}

void TABSTemporaryRecordManager::GetRecord(Integer, TABSNavigationRequest& request) {
  if (RecordCount == 0) {
    request.Result = nrEof;
    return;
  }
  Int64 n = NumberOf(request.RecordID);
  Byte result;
  if (request.Bof) {
    result = request.Mode == nmNext ? nrRead : (request.Mode == nmPrior ? nrBof : nrNotFound);
    if (result == nrRead) n = 0;
  } else if (request.Eof) {
    result = request.Mode == nmPrior ? nrRead : (request.Mode == nmNext ? nrEof : nrNotFound);
    if (result == nrRead) n = RecordCount - 1;
  } else if (request.Mode == nmCurrent) {
    result = n < RecordCount ? nrRead : nrNotFound;
  } else if (request.Mode == nmNext) {
    result = n >= RecordCount - 1 ? nrEof : nrRead;
    if (result == nrRead) ++n;
  } else if (request.Mode == nmPrior) {
    result = n < 1 ? nrBof : nrRead;
    if (result == nrRead) --n;
  } else {
    result = nrNotFound;
  }
  if (result == nrRead) {
    request.Bof = request.Eof = false;
    if (request.RecordBuffer) {
      try {
        ReadRecordByNo(request.RecordBuffer, n);
      } catch (const EABSException&) {
        result = nrNotFound;
      }
    }
  }
  request.RecordID = IdOf(n);
  request.Result = result;
}

Integer TABSTemporaryRecordManager::ReadRecords(Integer session, TABSNavigationRequest& request, Byte* records,
                                                TABSRecordID* ids, Integer max) {
  if (max <= 0 || RecordCount == 0 || request.Eof)
    return TABSBaseRecordManager::ReadRecords(session, request, records, ids, max);
  // The records in memory are 0 .. inMemoryCount_ - 1, growthStep_ to a room.
  Int64 next = request.Bof ? 0 : NumberOf(request.RecordID) + 1;
  const auto size = static_cast<std::size_t>(RecordSize);
  Integer n = 0;
  while (n < max && next < inMemoryCount_) {
    const Int64 roomEnd = std::min<Int64>((next / growthStep_ + 1) * growthStep_, inMemoryCount_);
    const auto run = static_cast<Integer>(std::min<Int64>(roomEnd - next, max - n));
    std::memcpy(records + static_cast<std::size_t>(n) * size, InMemoryRecord(next), static_cast<std::size_t>(run) * size);
    for (Integer i = 0; i < run; ++i) ids[n + i] = IdOf(next + i);
    n += run;
    next += run;
  }
  if (n == 0) return TABSBaseRecordManager::ReadRecords(session, request, records, ids, max);
  request.RecordID = IdOf(next - 1);
  request.Bof = request.Eof = false;
  request.Result = nrRead;
  if (n < max)
    n += TABSBaseRecordManager::ReadRecords(session, request, records + static_cast<std::size_t>(n) * size, ids + n,
                                            max - n);
  return n;
}

Integer TABSTemporaryRecordManager::CompareRecordIds(const TABSRecordID& a, const TABSRecordID& b) {
  const Int64 x = NumberOf(a), y = NumberOf(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

Int64 TABSTemporaryRecordManager::GetApproxRecNo(Integer, const TABSRecordID& id) {
  const Int64 n = NumberOf(id);
  return n < RecordCount ? n + 1 : -1;
}
