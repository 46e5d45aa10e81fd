// Shared by the dataset component's sources: the record-buffer layout constants and the
// guards that point the cursor at a buffer or keep its position over one operation.
#pragma once

#include <cstdint>

#include "dbengine/foundation/data_types.h"
#include "dbengine/storage/cursor.h"
#include "platform/data/db_types.h"

namespace absdataset {

inline constexpr Integer kBookmarkBytes = 6;  // the record id
inline constexpr Integer kRecordInfoSize = 7;  // the record id and the bookmark flag

// Points the cursor's current record at a buffer for one operation.
class TCursorRecord {
 public:
  TCursorRecord(TABSCursor* cursor, Byte* record) : cursor_(cursor), saved_(cursor->CurrentRecord) {
    cursor_->CurrentRecord = record;
  }
  ~TCursorRecord() { cursor_->CurrentRecord = saved_; }
  TCursorRecord(const TCursorRecord&) = delete;
  TCursorRecord& operator=(const TCursorRecord&) = delete;

 private:
  TABSCursor* cursor_;
  Byte* saved_;
};

// Keeps the cursor's position over an operation that moves it.
class TSavedPosition {
 public:
  explicit TSavedPosition(TABSCursor* cursor) : cursor_(cursor), position_(cursor->SavePosition()) {}
  ~TSavedPosition() {
    cursor_->RestorePosition(position_);
    TABSCursor::FreePosition(position_);
  }
  TSavedPosition(const TSavedPosition&) = delete;
  TSavedPosition& operator=(const TSavedPosition&) = delete;

 private:
  TABSCursor* cursor_;
  TABSCursorPosition* position_;
};

inline Byte* AsBytes(TRecordBuffer buffer) { return reinterpret_cast<Byte*>(buffer); }

// TABSCursor::ReadsRecordBytes answered inline: a field of the advanced type keeps the value's
// own bytes in a record buffer (not the short, unsigned, single and extended types, which
// the cursor converts, nor BLOBs). Every field read and write of a dataset asks.
inline bool ReadsOwnBytes(TABSAdvancedDataType type) {
  constexpr std::uint64_t kConverted = (std::uint64_t{1} << atShortInt) | (std::uint64_t{1} << atCardinal) |
                                       (std::uint64_t{1} << atSingle) | (std::uint64_t{1} << atExtended);
  constexpr std::uint64_t kBlobs = (std::uint64_t{1} << atBlob) | (std::uint64_t{1} << atGraphic) |
                                   (std::uint64_t{1} << atMemo) | (std::uint64_t{1} << atFormattedMemo) |
                                   (std::uint64_t{1} << atWideMemo);
  return type >= 64 || ((kConverted | kBlobs) >> type & 1) == 0;
}

}  // namespace absdataset
