// TABSDiskRecordManager: the records of a table in a database file. Records sit in the slots
// of record pages; the record page index lists the table's record pages with the records on
// each. A record id is (page number, slot).
//
// Record page (page type 10; offsets from the start of the page):
//   0            40  page header; the int32 at 22 is the owning table's id
//   40            B  slot bitmap, B = ceil(N / 8); bit i (byte i / 8, value 1 << (i % 8))
//                    set when slot i holds a record
//   40 + B + i*S  S  slot i: the record in its stored form
// S is the stored record size, N = trunc((D - 1) / (S + 0.125)) with D the page data size.
#pragma once

#include <memory>
#include <vector>

#include "dbengine/storage/btree_page_index.h"
#include "dbengine/storage/field_manager.h"
#include "dbengine/storage/record_manager.h"

class TABSPage;
class TABSDiskPageManager;

// A view over one fetched record page.
class TABSSmallRecordPage {
 public:
  // 20140 "Invalid number of records on page" when N slots of S bytes do not fit.
  TABSSmallRecordPage(TABSPage* page, Integer recordsPerPage, Integer recordSize);

  bool FindFreeSlot(Integer& slot) const;
  Int64 GetPageRecordCount() const;
  // 20141 "Cannot add record to page. Page is full".
  TABSRecordID AddRecord(const Byte* stored);
  // Each answers whether the slot held a record.
  bool WriteRecord(const Byte* stored, const TABSRecordID& id);
  bool ClearRecord(const TABSRecordID& id);
  bool ReadRecord(const TABSRecordID& id, Byte* stored) const;
  // The slot's stored bytes, nil when it holds no record; they stay while the page is held.
  const Byte* RecordData(const TABSRecordID& id) const;
  // 20143 / 20144 "Record not found" on an empty page.
  TABSRecordID GetFirstRecordId() const;
  TABSRecordID GetLastRecordId() const;
  // The first / last used slot; false on a page without records.
  bool FindFirstRecordId(TABSRecordID& id) const;
  bool FindLastRecordId(TABSRecordID& id) const;
  bool GetNextRecordId(TABSRecordID& id) const;
  bool GetPriorRecordId(TABSRecordID& id) const;
  // The n-th used slot (from 0); 20146 "Record not found" past the last.
  TABSRecordID GetRecordIdByNo(Integer n) const;
  // Used slots below the id's slot.
  Integer GetRecordNoInPage(const TABSRecordID& id) const;

 private:
  bool IsUsed(Integer slot) const;
  // The first used slot at or after `slot`, the last at or before it; -1 when none.
  Integer UsedFrom(Integer slot) const;
  Integer UsedUpTo(Integer slot) const;
  void SetUsed(Integer slot, bool used);
  Byte* Slot(Integer slot) const;

  TABSPage* page_;        // not owned
  Byte* data_;            // the page's data, slot bits first (asked once: every slot read uses it)
  Integer recordsPerPage_;  // N
  Integer recordSize_;    // S
  Integer bitmapSize_;    // B
};

class TABSDiskRecordManager : public TABSBaseRecordManager {
 public:
  // The record page index lives on the page manager.
  TABSDiskRecordManager(TABSDiskPageManager* pageManager, Integer tableId, TABSBaseFieldManager* fieldManager);

  void EmptyTable(Integer session) override;
  // Any failure is reported as false; a failure after the slot was taken gives it back.
  bool InsertRecord(Integer session, const Byte* record, TABSRecordID& id) override;
  // The stored form the insert wrote, back in memory form: bytes that form does not keep read
  // back as zeros.
  void ImageOfInserted(const Byte* record, Byte* image) override;
  bool UpdateRecord(Integer session, const Byte* record, const TABSRecordID& id) override;
  bool DeleteRecord(Integer session, const TABSRecordID& id) override;
  void GetRecord(Integer session, TABSNavigationRequest& request) override;
  // Each record page is fetched and checked once for the records read on it.
  Integer ReadRecordsById(Integer session, const TABSRecordID* ids, Integer count, Byte* records) override;
  Integer ReadRecords(Integer session, TABSNavigationRequest& request, Byte* records, TABSRecordID* ids,
                      Integer max) override;
  Integer CompareRecordIds(const TABSRecordID& a, const TABSRecordID& b) override { return CompareRecordIDs(a, b); }
  // Half the record count, whatever the id.
  Int64 GetApproxRecNo(Integer, const TABSRecordID&) override { return RecordCount / 2; }

  // 20174 when not even one record fits on a page. Counters become 0.
  void SetRecordLayout(Integer recordBufferSize, Integer storedRecordSize);
  // This manager's part of the table header: int32 change counter, int32 record count.
  void ReadTableHeader(const Byte* buffer, Integer& offset);
  static constexpr Integer TableHeaderSize = 8;
  void WriteTableHeader(Byte* at) const;
  void LoadPageIndexRoot(TStream& stream);
  void SavePageIndexRoot(TStream& stream) const;
  void CreatePageIndex() { pageIndex_.CreateIndex(SystemSessionID); }
  void DropRecordStorage(Integer session);
  // Record numbers from 1 in physical order.
  void LocateRecNo(Integer session, TABSRecordID& id, Int64 recNo);
  Int64 GetRecNoOfRecord(Integer session, const TABSRecordID& id);
  // Rebuilds the page index from the table's record pages in the file.
  void RebuildPageIndex(Integer session);
  // 20292 when the page index disagrees with the record count.
  void CheckPageIndex(Integer session) { pageIndex_.CheckRecordCount(session, static_cast<Integer>(RecordCount)); }
  // A record page of this table as the file holds it: its header counts it live (a page
  // freed in the file carries 0x7FFFFFFF, in memory too when the file is held alone), of
  // type 10 and of this table (anything in repair mode or in files older than 2.99).
  bool IsTableRecordPage(TABSPage* page) const;
  Integer GetRecordsPerPage() const { return recordsPerPage_; }
  TABSBTreeRecordPageIndex& PageIndex() { return pageIndex_; }

 private:
  // A page fetched for the session, released on every way out.
  class TPageUse;
  // IsTableRecordPage, and not given up by the session for its commit: a page the session
  // emptied holds nothing for it any more, even before the commit frees it.
  bool Accepts(Integer session, TABSPage* page) const;
  bool ReadSlot(Integer session, TABSPage* page, const TABSRecordID& id, TABSNavigationRequest& request);
  bool ReadSlot(const TABSSmallRecordPage& view, const TABSRecordID& id, TABSNavigationRequest& request);
  void Found(TABSNavigationRequest& request, const TABSRecordID& id, const Byte* stored);
  // Reads the first record of the pages after pageNo in the page index (the last record of
  // those before it when !forward); false when no listed page holds one.
  bool ReadFromPagesBeyond(Integer session, Integer pageNo, bool forward, TABSNavigationRequest& request);

  TABSBTreeRecordPageIndex pageIndex_;     // record pages and their record counts
  TABSDiskPageManager* pageManager_;       // not owned
  TABSBaseFieldManager* fieldManager_;     // not owned
  Integer tableId_;                        // written into every record page
  Integer recordsPerPage_ = 0;             // N
  Integer storedRecordSize_ = 0;           // S
  std::vector<Byte> stored_;               // scratch for the stored form
  TABSKeyPath insertPath_;                 // scratch of InsertRecord (a path is large to clear)
};
