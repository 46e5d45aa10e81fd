// TABSTemporaryRecordManager: the records of a temporary table, which only grow: an array in
// memory up to a budget (TemporaryMemoryBudget), then a temporary file, record n at
// (n - in-memory maximum) x record size. A record id holds the record's number from 0 in
// insertion order (the low 48 bits, little-endian, in the 6 bytes of an id).
#pragma once

#include <memory>
#include <vector>

#include "dbengine/foundation/abs_stream.h"
#include "dbengine/storage/record_manager.h"

class TABSTemporaryRecordManager : public TABSBaseRecordManager {
 public:
  // 10124 "Invalid record size = 0".
  TABSTemporaryRecordManager(Integer recordSize, Integer writeBufferCapacity, Integer growthStep, bool memoryOnly);
  ~TABSTemporaryRecordManager() override;

  void EmptyTable(Integer session) override;
  bool InsertRecord(Integer session, const Byte* record, TABSRecordID& id) override;
  bool UpdateRecord(Integer, const Byte*, const TABSRecordID&) override { return false; }
  bool DeleteRecord(Integer, const TABSRecordID&) override { return false; }
  void GetRecord(Integer session, TABSNavigationRequest& request) override;
  // The records kept in memory a room's run at a time; those in the file as requests.
  Integer ReadRecords(Integer session, TABSNavigationRequest& request, Byte* records, TABSRecordID* ids,
                      Integer max) override;
  Integer CompareRecordIds(const TABSRecordID& a, const TABSRecordID& b) override;
  Int64 GetApproxRecNo(Integer session, const TABSRecordID& id) override;
  bool HasFile() const { return file_ != nullptr; }
  Int64 GetInMemoryMaximum() const { return inMemoryMaximum_; }

  static Int64 NumberOf(const TABSRecordID& id);
  static TABSRecordID IdOf(Int64 number);

 private:
  void FlushWriteBuffer();
  void ReadRecordByNo(Byte* record, Int64 n);
  // Where in-memory record n is kept.
  Byte* InMemoryRecord(Int64 n);

  Integer writeBufferCapacity_;           // records, at least 1
  std::vector<Byte> writeBuffer_;         // records bound for the file
  Integer bufferedCount_ = 0;             // records in the write buffer
  // Records 0 .. in-memory count - 1, growthStep_ records to a room: a room is made whole
  // and never moved (the first grows up to its size), so that the records kept are not
  // copied again at every step of a long result. Rooms are bulk memory: a room of wide
  // records takes its pages a huge page at a time, where fresh 4 KiB pages cost a fault each.
  // The rooms an emptied table keeps, after the first, are pages of their own, not the
  // heap's: kept among the heap's blocks they would stand between the blocks that other work
  // frees and takes again, which would then take fresh pages. The rest are the heap's, which
  // takes them back when the table is emptied and gives them out again without a fault.
  struct TRoom {
    Byte* Data = nullptr;
    std::size_t Bytes = 0;
    bool Mapped = false;  // pages of its own (bulk::MapPages), else a bulk block
  };
  static void FreeRoom(TRoom& room);
  std::vector<TRoom> inMemory_;
  void FreeRooms();
  // Frees the rooms but the first ones, up to kKeptRoomBytes, which the next records fill
  // again: a result table is emptied to serve the next statement's result, and memory
  // returned to the system and taken again costs a page fault per page every time.
  void FreeRoomsBeyondKept();
  Int64 inMemoryCount_ = 0;               // records held in memory
  Int64 inMemoryCapacity_ = 0;            // records the array can hold
  std::unique_ptr<TABSFileStream> file_;  // made on first need
  Int64 inMemoryMaximum_;                 // records kept in memory
  Integer growthStep_;                    // records the array grows by
  bool memoryOnly_;                       // never a temporary file
};

