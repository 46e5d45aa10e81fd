#include "dbengine/storage/disk_record_manager.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/storage/disk_page_manager.h"
#include "dbengine/storage/page.h"

namespace {
constexpr const char* kRecordNotFound = "Record not found";
constexpr Integer kLastLiveCounter = 2147483645;  // above it a page is freed or unreadable
constexpr double kOldFormat = 2.99;
}  // namespace

// ---- TABSSmallRecordPage ----

TABSSmallRecordPage::TABSSmallRecordPage(TABSPage* page, Integer recordsPerPage, Integer recordSize)
    : page_(page),
      data_(page->GetData()),
      recordsPerPage_(recordsPerPage),
      recordSize_(recordSize),
      bitmapSize_((recordsPerPage + 7) / 8) {
  if (static_cast<Int64>(bitmapSize_) + static_cast<Int64>(recordsPerPage) * recordSize > page->GetDataSize())
    throw EABSException(20140, "Invalid number of records on page");
}

bool TABSSmallRecordPage::IsUsed(Integer slot) const {
  return (data_[slot / 8] & (1u << (slot % 8))) != 0;
}

void TABSSmallRecordPage::SetUsed(Integer slot, bool used) {
  Byte& b = data_[slot / 8];
  b = used ? static_cast<Byte>(b | (1u << (slot % 8))) : static_cast<Byte>(b & ~(1u << (slot % 8)));
  page_->Dirty = true;
}

Byte* TABSSmallRecordPage::Slot(Integer slot) const {
  return data_ + bitmapSize_ + static_cast<std::size_t>(slot) * static_cast<std::size_t>(recordSize_);
}

bool TABSSmallRecordPage::FindFreeSlot(Integer& slot) const {
  // Eight bytes at a time past the full ones (pages fill from their first slot: an insert
  // passes every full byte before the free one), then a byte at a time.
  const Byte* bits = data_;
  Integer byte = 0;
  for (; byte + 8 <= bitmapSize_; byte += 8) {
    std::uint64_t word;
    std::memcpy(&word, bits + byte, 8);
    if (word != ~std::uint64_t{0}) break;
  }
  for (; byte < bitmapSize_; ++byte) {
    if (bits[byte] == 0xFF) continue;
    slot = byte * 8 + std::countr_one(bits[byte]);
    if (slot < recordsPerPage_) return true;
    break;
  }
  slot = recordsPerPage_;
  return false;
}

Int64 TABSSmallRecordPage::GetPageRecordCount() const {
  const Byte* bits = data_;
  Int64 n = 0;
  for (Integer byte = 0; byte < recordsPerPage_ / 8; ++byte) n += std::popcount(bits[byte]);
  for (Integer i = recordsPerPage_ / 8 * 8; i < recordsPerPage_; ++i) n += IsUsed(i) ? 1 : 0;
  return n;
}

TABSRecordID TABSSmallRecordPage::AddRecord(const Byte* stored) {
  Integer slot;
  if (!FindFreeSlot(slot)) throw EABSException(20141, "Cannot add record to page. Page is full");
  SetUsed(slot, true);
  std::memcpy(Slot(slot), stored, static_cast<std::size_t>(recordSize_));
  return {page_->PageNo, static_cast<Word>(slot)};
}

bool TABSSmallRecordPage::WriteRecord(const Byte* stored, const TABSRecordID& id) {
  if (id.RecordNo >= recordsPerPage_ || !IsUsed(id.RecordNo)) return false;
  std::memcpy(Slot(id.RecordNo), stored, static_cast<std::size_t>(recordSize_));
  page_->Dirty = true;
  return true;
}

bool TABSSmallRecordPage::ClearRecord(const TABSRecordID& id) {
  if (id.RecordNo >= recordsPerPage_ || !IsUsed(id.RecordNo)) return false;
  SetUsed(id.RecordNo, false);
  return true;
}

bool TABSSmallRecordPage::ReadRecord(const TABSRecordID& id, Byte* stored) const {
  if (id.RecordNo >= recordsPerPage_ || !IsUsed(id.RecordNo)) return false;
  std::memcpy(stored, Slot(id.RecordNo), static_cast<std::size_t>(recordSize_));
  return true;
}

const Byte* TABSSmallRecordPage::RecordData(const TABSRecordID& id) const {
  if (id.RecordNo >= recordsPerPage_ || !IsUsed(id.RecordNo)) return nullptr;
  return Slot(id.RecordNo);
}

// Slot bits are read a byte at a time (a page's slot count need not be a multiple of eight,
// nor its bitmap of eight bytes); a page's unused tail costs one test per byte, not per slot,
// which is what ends every walk over a table of a few rows.
Integer TABSSmallRecordPage::UsedFrom(Integer slot) const {
  if (slot < 0) slot = 0;
  if (slot >= recordsPerPage_) return -1;
  const Byte* bits = data_;
  Integer byte = slot / 8;
  unsigned b = bits[byte] & (0xFFu << (slot % 8));
  while (b == 0) {
    if (++byte >= bitmapSize_) return -1;
    b = bits[byte];
  }
  const Integer used = byte * 8 + std::countr_zero(b);
  return used < recordsPerPage_ ? used : -1;
}

Integer TABSSmallRecordPage::UsedUpTo(Integer slot) const {
  if (slot >= recordsPerPage_) slot = recordsPerPage_ - 1;
  if (slot < 0) return -1;
  const Byte* bits = data_;
  Integer byte = slot / 8;
  unsigned b = bits[byte] & (0xFFu >> (7 - slot % 8));
  while (b == 0) {
    if (--byte < 0) return -1;
    b = bits[byte];
  }
  return byte * 8 + 31 - std::countl_zero(b);
}

bool TABSSmallRecordPage::FindFirstRecordId(TABSRecordID& id) const {
  const Integer i = UsedFrom(0);
  if (i < 0) return false;
  id = {page_->PageNo, static_cast<Word>(i)};
  return true;
}

bool TABSSmallRecordPage::FindLastRecordId(TABSRecordID& id) const {
  const Integer i = UsedUpTo(recordsPerPage_ - 1);
  if (i < 0) return false;
  id = {page_->PageNo, static_cast<Word>(i)};
  return true;
}

TABSRecordID TABSSmallRecordPage::GetFirstRecordId() const {
  const Integer i = UsedFrom(0);
  if (i >= 0) return {page_->PageNo, static_cast<Word>(i)};
  throw EABSException(20143, "Record not found. PageNo=%d, PageRecordCount=%d", {page_->PageNo, GetPageRecordCount()});
}

TABSRecordID TABSSmallRecordPage::GetLastRecordId() const {
  const Integer i = UsedUpTo(recordsPerPage_ - 1);
  if (i >= 0) return {page_->PageNo, static_cast<Word>(i)};
  throw EABSException(20144, kRecordNotFound);
}

bool TABSSmallRecordPage::GetNextRecordId(TABSRecordID& id) const {
  const Integer i = UsedFrom(id.RecordNo + 1);
  if (i < 0) return false;
  id = {page_->PageNo, static_cast<Word>(i)};
  return true;
}

bool TABSSmallRecordPage::GetPriorRecordId(TABSRecordID& id) const {
  const Integer i = UsedUpTo(std::min<Integer>(id.RecordNo, recordsPerPage_) - 1);
  if (i < 0) return false;
  id = {page_->PageNo, static_cast<Word>(i)};
  return true;
}

TABSRecordID TABSSmallRecordPage::GetRecordIdByNo(Integer n) const {
  for (Integer i = UsedFrom(0); i >= 0; i = UsedFrom(i + 1))
    if (n-- == 0) return {page_->PageNo, static_cast<Word>(i)};
  throw EABSException(20146, kRecordNotFound);
}

Integer TABSSmallRecordPage::GetRecordNoInPage(const TABSRecordID& id) const {
  Integer n = 0;
  for (Integer i = 0; i < id.RecordNo && i < recordsPerPage_; ++i) n += IsUsed(i) ? 1 : 0;
  return n;
}

// ---- TABSDiskRecordManager ----

class TABSDiskRecordManager::TPageUse {
 public:
  TPageUse(TABSPageManager* pageManager, TABSPage* page) : pageManager_(pageManager), page_(page) {}
  ~TPageUse() {
    if (page_) pageManager_->ReleasePage(page_);
  }
  TPageUse(const TPageUse&) = delete;
  TPageUse& operator=(const TPageUse&) = delete;
  TABSPage* get() const { return page_; }

 private:
  TABSPageManager* pageManager_;
  TABSPage* page_;
};

TABSDiskRecordManager::TABSDiskRecordManager(TABSDiskPageManager* pageManager, Integer tableId,
                                             TABSBaseFieldManager* fieldManager)
    : pageIndex_(pageManager), pageManager_(pageManager), fieldManager_(fieldManager), tableId_(tableId) {}

void TABSDiskRecordManager::SetRecordLayout(Integer recordBufferSize, Integer storedRecordSize) {
  RecordSize = recordBufferSize;
  storedRecordSize_ = storedRecordSize;
  stored_.assign(static_cast<std::size_t>(storedRecordSize), 0);
  const Integer dataSize = pageManager_->PageDataSize;
  recordsPerPage_ = static_cast<Integer>(std::trunc((dataSize - 1) / (storedRecordSize + 0.125)));
  if (recordsPerPage_ <= 0)
    throw EABSException(20174,
                        "Cannot create table. Record is too large to fit in current database page. Please increase "
                        "page size of database file or decrease record size");
  pageIndex_.MaxRecordsPerPage = recordsPerPage_;
  RecordCount = 0;
  ChangeCounter = 0;
}

void TABSDiskRecordManager::ReadTableHeader(const Byte* buffer, Integer& offset) {
  Integer count = 0;
  std::memcpy(&ChangeCounter, buffer + offset, 4);
  std::memcpy(&count, buffer + offset + 4, 4);
  RecordCount = count;
  offset += 8;
}

void TABSDiskRecordManager::WriteTableHeader(Byte* at) const {
  const Integer count = static_cast<Integer>(RecordCount);
  std::memcpy(at, &ChangeCounter, 4);
  std::memcpy(at + 4, &count, 4);
}

void TABSDiskRecordManager::LoadPageIndexRoot(TStream& stream) {
  Integer root = -1;
  stream.ReadBuffer(&root, 4);
  pageIndex_.SetRootPageNo(root);
}

void TABSDiskRecordManager::SavePageIndexRoot(TStream& stream) const { stream.WriteBuffer(&pageIndex_.RootPageNo, 4); }

bool TABSDiskRecordManager::IsTableRecordPage(TABSPage* page) const {
  if (TABSDatabaseFreeSpaceManager* fs = pageManager_->GetFreeSpaceManager(); fs && fs->RepairMode) return true;
  double version = 0;
  std::memcpy(&version, pageManager_->GetDatabaseHeader() + 18, sizeof version);
  if (version < kOldFormat) return true;
  return page->GetChangeCounter() <= kLastLiveCounter && page->GetPageType() == ptTableRecord &&
         page->GetOwnerTableId() == tableId_;
}

bool TABSDiskRecordManager::Accepts(Integer session, TABSPage* page) const {
  // A page the session emptied and gave up is still a record page of the table until the
  // commit, but it has left the page index: taken as the table's, a step from the record
  // deleted last on it would ask the index for its neighbour and fail (20104/20105) instead
  // of going on to the next or prior page.
  return IsTableRecordPage(page) && !pageManager_->IsPageGivenUp(session, page->PageNo);
}

bool TABSDiskRecordManager::InsertRecord(Integer session, const Byte* record, TABSRecordID& id) {
  try {
    Integer pageNo = -1;
    TABSKeyPath& path = insertPath_;  // of the page's entry in the page index, when the page has one
    TABSBTreePagePtr leaf;  // the index page of that entry, kept for counting the record
    TABSPage* raw = pageIndex_.FindPageWithFreeSlot(session, pageNo, path, leaf)
                        ? pageManager_->GetPage(session, pageNo, true, ptTableRecord)
                        : pageManager_->AddNewPage(session, ptTableRecord);
    TPageUse page(pageManager_, raw);
    if (pageNo == -1) raw->SetOwnerTableId(tableId_);
    fieldManager_->CopyMemoryToStored(record, stored_.data());
    TABSSmallRecordPage view(raw, recordsPerPage_, storedRecordSize_);
    const TABSRecordID added = view.AddRecord(stored_.data());
    try {
      if (pageNo == -1)
        pageIndex_.AddRecords(session, raw->PageNo, 1);
      else
        pageIndex_.AddRecordsIn(*leaf, path, 1);
    } catch (...) {
      // The slot goes back, so that the page's bitmap and the index keep agreeing.
      view.ClearRecord(added);
      if (pageNo == -1) pageManager_->FreePageOnCommit(session, raw->PageNo);
      throw;
    }
    id = added;
    ++RecordCount;
    ++ChangeCounter;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TABSDiskRecordManager::ImageOfInserted(const Byte*, Byte* image) {
  // stored_ still holds what InsertRecord wrote to the page.
  fieldManager_->CopyStoredToMemory(stored_.data(), image);
}

bool TABSDiskRecordManager::UpdateRecord(Integer session, const Byte* record, const TABSRecordID& id) {
  TPageUse page(pageManager_, pageManager_->GetPage(session, id.PageNo, true, ptTableRecord));
  fieldManager_->CopyMemoryToStored(record, stored_.data());
  if (!TABSSmallRecordPage(page.get(), recordsPerPage_, storedRecordSize_).WriteRecord(stored_.data(), id)) return false;
  ++ChangeCounter;
  return true;
}

bool TABSDiskRecordManager::DeleteRecord(Integer session, const TABSRecordID& id) {
  TPageUse page(pageManager_, pageManager_->GetPage(session, id.PageNo, true, ptTableRecord));
  TABSSmallRecordPage view(page.get(), recordsPerPage_, storedRecordSize_);
  if (!view.ClearRecord(id)) return false;
  --RecordCount;
  ++ChangeCounter;
  const Integer left = static_cast<Integer>(view.GetPageRecordCount());
  if (left == 0) pageManager_->FreePageOnCommit(session, id.PageNo);
  pageIndex_.RemoveRecord(session, id.PageNo, left);
  return true;
}

void TABSDiskRecordManager::Found(TABSNavigationRequest& request, const TABSRecordID& id, const Byte* stored) {
  request.RecordID = id;
  if (request.RecordBuffer) fieldManager_->CopyStoredToMemory(stored, request.RecordBuffer);
  request.Bof = request.Eof = false;
  request.Result = nrRead;
}

bool TABSDiskRecordManager::ReadSlot(Integer, TABSPage* page, const TABSRecordID& id, TABSNavigationRequest& request) {
  return ReadSlot(TABSSmallRecordPage(page, recordsPerPage_, storedRecordSize_), id, request);
}

bool TABSDiskRecordManager::ReadSlot(const TABSSmallRecordPage& view, const TABSRecordID& id,
                                     TABSNavigationRequest& request) {
  // Straight from the held page into the record buffer.
  const Byte* stored = view.RecordData(id);
  if (stored == nullptr) return false;
  Found(request, id, stored);
  return true;
}

bool TABSDiskRecordManager::ReadFromPagesBeyond(Integer session, Integer pageNo, bool forward,
                                               TABSNavigationRequest& request) {
  // A listed page may hold no record: a repair keeps an empty page of the table in the index
  // for the next insert. The walk goes on to the page beyond it rather than failing there.
  Integer next = -1;
  while (forward ? pageIndex_.NextPage(session, pageNo, next) : pageIndex_.PriorPage(session, pageNo, next)) {
    TPageUse page(pageManager_, pageManager_->GetPage(session, next, true, ptTableRecord));
    const TABSSmallRecordPage view(page.get(), recordsPerPage_, storedRecordSize_);
    TABSRecordID id;
    if (forward ? view.FindFirstRecordId(id) : view.FindLastRecordId(id)) {
      if (!ReadSlot(view, id, request)) throw EABSException(forward ? 20146 : 20148, kRecordNotFound);
      return true;
    }
    pageNo = next;
  }
  return false;
}

void TABSDiskRecordManager::GetRecord(Integer session, TABSNavigationRequest& request) {
  if (RecordCount == 0) {
    request.Result = nrEof;
    return;
  }
  auto fetch = [&](Integer pageNo, Word type) { return pageManager_->GetPage(session, pageNo, true, type); };
  auto view = [&](TABSPage* page) { return TABSSmallRecordPage(page, recordsPerPage_, storedRecordSize_); };
  auto fromEnd = [&](bool first) {
    Integer pageNo = -1;
    if (!(first ? pageIndex_.FirstPage(session, pageNo) : pageIndex_.LastPage(session, pageNo))) {
      request.Result = nrNotFound;
      return;
    }
    TPageUse page(pageManager_, fetch(pageNo, ptAny));
    if (!Accepts(session, page.get())) {
      request.Result = nrNotFound;
      return;
    }
    TABSRecordID id;
    if (first ? view(page.get()).FindFirstRecordId(id) : view(page.get()).FindLastRecordId(id)) {
      if (!ReadSlot(session, page.get(), id, request)) request.Result = nrNotFound;
    } else if (!ReadFromPagesBeyond(session, pageNo, first, request)) {
      request.Result = first ? nrEof : nrBof;
    }
  };

  if (request.Bof) {
    if (request.Mode == nmNext)
      fromEnd(true);
    else
      request.Result = request.Mode == nmPrior ? nrBof : nrNotFound;
    return;
  }
  if (request.Eof) {
    if (request.Mode == nmPrior)
      fromEnd(false);
    else
      request.Result = request.Mode == nmNext ? nrEof : nrNotFound;
    return;
  }
  const TABSRecordID current = request.RecordID;
  // The current record's page; nil when it is free in the file. A page taken and given up
  // within one commit never reached the file as a page: reading it finds no page at all,
  // yet a record id on it is only a record gone, no sign of a damaged file.
  auto fetchCurrent = [&]() -> TABSPage* {
    try {
      return fetch(current.PageNo, ptAny);
    } catch (const EABSException&) {
      TABSDatabaseFreeSpaceManager* fs = pageManager_->GetFreeSpaceManager();
      bool used = true;
      try {
        used = fs == nullptr || fs->IsPageUsed(current.PageNo);
      } catch (const EABSException&) {
      }
      if (used) throw;
      return nullptr;
    }
  };
  if (request.Mode == nmCurrent) {
    request.Result = nrNotFound;
    if (current.PageNo < 0) return;
    TPageUse page(pageManager_, fetchCurrent());
    if (page.get() && Accepts(session, page.get())) ReadSlot(session, page.get(), current, request);
    return;
  }
  if (request.Mode == nmNext) {
    request.Result = nrEof;
    if (current.PageNo < 0) return;
    {
      TPageUse page(pageManager_, fetchCurrent());
      if (!page.get() || !Accepts(session, page.get())) return;
      TABSRecordID id = current;
      if (view(page.get()).GetNextRecordId(id)) {
        if (!ReadSlot(session, page.get(), id, request)) throw EABSException(20145, kRecordNotFound);
        return;
      }
    }
    ReadFromPagesBeyond(session, current.PageNo, true, request);
    return;
  }
  if (request.Mode == nmPrior) {
    bool accepted = false;
    if (current.PageNo >= 0) {
      TPageUse page(pageManager_, fetchCurrent());
      accepted = page.get() && Accepts(session, page.get());
      if (accepted) {
        request.Result = nrBof;
        TABSRecordID id = current;
        if (view(page.get()).GetPriorRecordId(id)) {
          if (!ReadSlot(session, page.get(), id, request)) throw EABSException(20147, kRecordNotFound);
          return;
        }
      }
    }
    if (!accepted) {
      // The record's page is gone: the step ends on the table's last record.
      request.Eof = true;
      fromEnd(false);
      return;
    }
    ReadFromPagesBeyond(session, current.PageNo, false, request);
    return;
  }
  request.Result = nrNotFound;
}

Integer TABSDiskRecordManager::ReadRecordsById(Integer session, const TABSRecordID* ids, Integer count,
                                               Byte* records) {
  const std::size_t size = static_cast<std::size_t>(RecordSize);
  TABSNavigationRequest request;
  Integer n = 0;
  while (n < count) {
    if (RecordCount == 0 || ids[n].PageNo < 0) break;
    TPageUse page(pageManager_, pageManager_->GetPage(session, ids[n].PageNo, true, ptAny));
    if (!Accepts(session, page.get())) break;
    const TABSSmallRecordPage view(page.get(), recordsPerPage_, storedRecordSize_);
    const Integer pageNo = ids[n].PageNo;
    for (; n < count && ids[n].PageNo == pageNo; ++n) {
      request.RecordBuffer = records + static_cast<std::size_t>(n) * size;
      if (!ReadSlot(view, ids[n], request)) return n;
    }
  }
  return n;
}

Integer TABSDiskRecordManager::ReadRecords(Integer session, TABSNavigationRequest& request, Byte* records,
                                           TABSRecordID* ids, Integer max) {
  const std::size_t size = static_cast<std::size_t>(RecordSize);
  Integer n = 0;
  request.Mode = nmNext;
  while (n < max) {
    // The first record of a run as a request finds it (from Bof, from a record gone, onto
    // the next page); the rest of the run are the following slots of its page.
    request.RecordBuffer = records + static_cast<std::size_t>(n) * size;
    GetRecord(session, request);
    if (request.Result != nrRead) break;
    ids[n++] = request.RecordID;
    if (n == max) break;
    TPageUse page(pageManager_, pageManager_->GetPage(session, request.RecordID.PageNo, true, ptAny));
    const TABSSmallRecordPage view(page.get(), recordsPerPage_, storedRecordSize_);
    TABSRecordID id = request.RecordID;
    while (n < max && view.GetNextRecordId(id)) {
      request.RecordBuffer = records + static_cast<std::size_t>(n) * size;
      if (!ReadSlot(view, id, request)) throw EABSException(20145, kRecordNotFound);
      ids[n++] = id;
    }
  }
  return n;
}

void TABSDiskRecordManager::EmptyTable(Integer session) {
  Integer pageNo = -1;
  if (pageIndex_.RootPageNo != -1 && pageIndex_.FirstPage(session, pageNo)) {
    do pageManager_->FreePageOnCommit(session, pageNo);
    while (pageIndex_.NextPage(session, pageNo, pageNo));
  }
  if (pageIndex_.RootPageNo != -1) pageIndex_.EmptyIndex(session);
  RecordCount = 0;
  // Emptying is a change too: a counter back at 0 would let the same count of records
  // written again look like the records that were there before.
  ++ChangeCounter;
}

void TABSDiskRecordManager::DropRecordStorage(Integer session) {
  EmptyTable(session);
  if (pageIndex_.RootPageNo != -1) pageIndex_.DropIndex(session);
}

void TABSDiskRecordManager::LocateRecNo(Integer session, TABSRecordID& id, Int64 recNo) {
  Integer pageNo = -1, index = 0;
  pageIndex_.LocateRecordNumber(session, pageNo, index, recNo - 1);
  TPageUse page(pageManager_, pageManager_->GetPage(session, pageNo, true, ptTableRecord));
  id = TABSSmallRecordPage(page.get(), recordsPerPage_, storedRecordSize_).GetRecordIdByNo(index);
}

Int64 TABSDiskRecordManager::GetRecNoOfRecord(Integer session, const TABSRecordID& id) {
  Integer inPage = 0;
  {
    TPageUse page(pageManager_, pageManager_->GetPage(session, id.PageNo, true, ptTableRecord));
    inPage = TABSSmallRecordPage(page.get(), recordsPerPage_, storedRecordSize_).GetRecordNoInPage(id);
  }
  Int64 recNo = 0;
  pageIndex_.CountRecordsBefore(session, id.PageNo, recNo, inPage);
  return recNo + 1;
}

void TABSDiskRecordManager::RebuildPageIndex(Integer session) {
  pageIndex_.CreateIndex(session);
  RecordCount = 0;
  TABSDatabaseFreeSpaceManager* freeSpace = pageManager_->GetFreeSpaceManager();
  const Integer pages = pageManager_->GetPageCount();
  for (Integer no = 1; no < pages; ++no) {
    if (freeSpace && freeSpace->IsSystemPage(no)) continue;
    try {
      TPageUse page(pageManager_, pageManager_->GetPage(session, no, true, ptTableRecord));
      if (page.get()->GetOwnerTableId() != tableId_ || !IsTableRecordPage(page.get())) continue;
      if (freeSpace && !freeSpace->IsPageUsed(no)) continue;
      // A page without records is listed too (with 0): it is the table's and in use, and
      // left out of the index it would stay allocated for good; listed, the next insert fills it.
      const Integer count =
          static_cast<Integer>(TABSSmallRecordPage(page.get(), recordsPerPage_, storedRecordSize_).GetPageRecordCount());
      pageIndex_.AddRecords(session, no, count);
      RecordCount += count;
    } catch (const EABSException&) {
      // A page that cannot be read or is not ours is left out.
    }
  }
}
