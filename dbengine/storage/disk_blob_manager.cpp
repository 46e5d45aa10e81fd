#include "dbengine/storage/disk_blob_manager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/memory_manager.h"
#include "dbengine/storage/disk_page_manager.h"
#include "dbengine/storage/local_blob_stream.h"
#include "dbengine/storage/page.h"

namespace {
constexpr Integer kHeaderSize = 22;    // a stored value's header
constexpr Integer kLargeDataAt = 32;   // header and page-list place on a large BLOB's first page
constexpr Word kLargeId = 0xFFFF;
constexpr Word kAmbiguousId = 255;     // older files may hold it for either form

template <class T>
T Get(const Byte* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
void Put(Byte* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// A page fetched for a session, released on every way out.
class TPageUse {
 public:
  TPageUse(TABSPageManager* pm, TABSPage* page) : pm_(pm), page_(page) {}
  ~TPageUse() { pm_->ReleasePage(page_); }
  TPageUse(const TPageUse&) = delete;
  TPageUse& operator=(const TPageUse&) = delete;
  TABSPage* operator->() const { return page_; }
  TABSPage* Get() const { return page_; }
  Byte* Data() const { return page_->GetData(); }

 private:
  TABSPageManager* pm_;
  TABSPage* page_;
};

void WriteHeader(Byte* p, Word id, const TABSDiskBlobManager::TEntry& entry) {
  Put<Word>(p, id);
  Put<Integer>(p + 2, entry.BlockCount);
  Put<Int64>(p + 6, static_cast<Int64>(entry.Data.size()));
  Put<Int64>(p + 14, entry.UncompressedSize);
}

}  // namespace

Word TABSSmallBlobPage::GetEntryCount() const { return Get<Word>(page_->GetData()); }

void TABSSmallBlobPage::SetEntryCount(Word count) {
  Put<Word>(page_->GetData(), count);
  page_->Dirty = true;
}

Integer TABSSmallBlobPage::GetEntryOffset(Integer n) const {
  const Byte* data = page_->GetData();
  Integer at = 2;
  for (Integer i = 0; i < n; ++i) at += kHeaderSize + static_cast<Integer>(Get<Int64>(data + at + 6));
  return at;
}

Integer TABSSmallBlobPage::FindEntry(Word id) const {
  const Byte* data = page_->GetData();
  const Integer count = GetEntryCount();
  Integer at = 2;
  for (Integer i = 0; i < count; ++i) {
    if (Get<Word>(data + at) == id) return at;
    at += kHeaderSize + static_cast<Integer>(Get<Int64>(data + at + 6));
  }
  return -1;
}

Word TABSSmallBlobPage::NewBlobId() const {
  Word candidate = GetEntryCount();
  for (Integer tries = 0; tries < 0x10000; ++tries) {
    if (candidate != kAmbiguousId && candidate != kLargeId && FindEntry(candidate) < 0) return candidate;
    candidate = candidate >= 0xFFFE ? 0 : static_cast<Word>(candidate + 1);
  }
  throw EABSException(20172, "Invalid blob field ID");
}

void TABSSmallBlobPage::AddBlob(const TABSDiskBlobManager::TEntry& entry, TABSBlobRef& ref) {
  const Word id = NewBlobId();
  Byte* p = page_->GetData() + GetEntryOffset(GetEntryCount());
  WriteHeader(p, id, entry);
  if (!entry.Data.empty()) std::memcpy(p + kHeaderSize, entry.Data.data(), entry.Data.size());
  SetEntryCount(static_cast<Word>(GetEntryCount() + 1));
  ref = {page_->PageNo, id};
}

void TABSSmallBlobPage::RemoveBlob(const TABSBlobRef& ref, Integer& freedSize) {
  const Integer at = FindEntry(ref.BlobId);
  if (at < 0) throw EABSException(20171, "Cannot find blob field");
  Byte* data = page_->GetData();
  const Integer size = kHeaderSize + static_cast<Integer>(Get<Int64>(data + at + 6));
  const Integer end = GetEntryOffset(GetEntryCount());
  std::memmove(data + at, data + at + size, static_cast<std::size_t>(end - at - size));
  std::memset(data + end - size, 0, static_cast<std::size_t>(size));
  SetEntryCount(static_cast<Word>(GetEntryCount() - 1));
  freedSize = size;
}

void TABSSmallBlobPage::ReadBlobEntry(TABSDiskBlobManager::TEntry& entry, const TABSBlobRef& ref) const {
  const Integer at = FindEntry(ref.BlobId);
  entry = {};
  if (at < 0) return;
  const Byte* p = page_->GetData() + at;
  const Int64 size = Get<Int64>(p + 6);
  if (size < 0 || at + kHeaderSize + size > page_->GetDataSize())
    throw EABSException(20162, "Cannot read BLOB field value");
  entry.BlockCount = Get<Integer>(p + 2);
  entry.UncompressedSize = Get<Int64>(p + 14);
  entry.Data.assign(p + kHeaderSize, p + kHeaderSize + size);
}

TABSDiskBlobManager::TABSDiskBlobManager(TABSDiskPageManager* pageManager, TABSDiskRecordManager* recordManager,
                                         TABSBaseFieldManager* fieldManager)
    : pageManager_(pageManager), recordManager_(recordManager), fieldManager_(fieldManager), pageIndex_(pageManager) {}

// Entries still attached when the manager goes are freed with it rather than reported: an
// error raised from a destructor would end the process, and the entries hold only values
// no record was posted with.
TABSDiskBlobManager::~TABSDiskBlobManager() = default;

void TABSDiskBlobManager::LoadBlobPageIndexRoot(TStream& stream) {
  Integer root = -1;
  stream.ReadBuffer(&root, 4);
  pageIndex_.SetRootPageNo(root);
}

void TABSDiskBlobManager::SaveBlobPageIndexRoot(TStream& stream) const { stream.WriteBuffer(&pageIndex_.RootPageNo, 4); }

TABSBlobRef TABSDiskBlobManager::GetBlobRef(const Byte* record, Integer fieldNo) const {
  const Byte* p = record + fieldManager_->FieldDefs.GetFieldDef(fieldNo)->MemoryOffset;
  return {Get<Integer>(p), Get<Word>(p + 4)};
}

void TABSDiskBlobManager::SetBlobRef(Byte* record, Integer fieldNo, const TABSBlobRef& ref) const {
  Byte* p = record + fieldManager_->FieldDefs.GetFieldDef(fieldNo)->MemoryOffset;
  Put<Integer>(p, ref.PageNo);
  Put<Word>(p + 4, ref.BlobId);
}

TABSDiskBlobManager::TEntry* TABSDiskBlobManager::Attached(const Byte* record, Integer fieldNo) const {
  const auto handle = Get<std::uint32_t>(record + fieldManager_->FieldDefs.GetFieldDef(fieldNo)->MemoryOffset + 6);
  auto it = cache_.find(handle);
  return handle != 0 && it != cache_.end() ? it->second.get() : nullptr;
}

TABSDiskBlobManager::TEntry& TABSDiskBlobManager::NewCacheEntry(Byte* record, Integer fieldNo) {
  FreeCacheEntry(record, fieldNo, true);
  const std::uint32_t handle = ++lastHandle_;
  TEntry& entry = *cache_.emplace(handle, std::make_unique<TEntry>()).first->second;
  Put<std::uint32_t>(record + fieldManager_->FieldDefs.GetFieldDef(fieldNo)->MemoryOffset + 6, handle);
  return entry;
}

void TABSDiskBlobManager::FreeCacheEntry(Byte* record, Integer fieldNo, bool force) {
  TEntry* entry = Attached(record, fieldNo);
  if (entry == nullptr || (entry->Modified && !force)) return;
  Byte* handle = record + fieldManager_->FieldDefs.GetFieldDef(fieldNo)->MemoryOffset + 6;
  cache_.erase(Get<std::uint32_t>(handle));
  Put<std::uint32_t>(handle, 0);
}

void TABSDiskBlobManager::ReleaseCacheEntry(Byte* record, Integer fieldNo, bool force) {
  if (record != nullptr) FreeCacheEntry(record, fieldNo, force);
}

const TABSDiskBlobManager::TEntry* TABSDiskBlobManager::LoadBlob(Integer session, const Byte* record, Integer fieldNo,
                                                                 TEntry& scratch) {
  if (const TEntry* entry = Attached(record, fieldNo)) return entry;
  const TABSBlobRef ref = GetBlobRef(record, fieldNo);
  if (!ref.IsStored()) return nullptr;
  ReadBlob(session, ref, scratch);
  return &scratch;
}

bool TABSDiskBlobManager::FitsSmallPage(Int64 size) const { return size + 24 < pageManager_->PageDataSize; }

// ---- stored values ----

namespace {

// Where small BLOB id's entry lies on its page (-1: nowhere) and its stored size; 20162 for a
// size that runs past the page.
Integer LocateSmall(TABSPage* page, Word id, Int64& size) {
  const Byte* data = page->GetData();
  const Integer dataSize = page->GetDataSize();
  const Integer at = TABSSmallBlobPage(page).FindEntry(id);
  size = 0;
  if (at < 0) return at;
  size = Get<Int64>(data + at + 6);
  if (size < 0 || at + kHeaderSize + size > dataSize) throw EABSException(20162, "Cannot read BLOB field value");
  return at;
}

}  // namespace

void TABSDiskBlobManager::ReadSmall(Integer session, const TABSBlobRef& ref, TEntry& entry) {
  TPageUse page(pageManager_, pageManager_->GetPage(session, ref.PageNo, true, ptTableBlob));
  TABSSmallBlobPage(page.Get()).ReadBlobEntry(entry, ref);
}

bool TABSDiskBlobManager::ReadSmallPlain(Integer session, const TABSBlobRef& ref, AnsiString& value) {
  TPageUse page(pageManager_, pageManager_->GetPage(session, ref.PageNo, true, ptTableBlob));
  Int64 size = 0;
  const Integer at = LocateSmall(page.Get(), ref.BlobId, size);
  if (at < 0) return true;  // read as an empty value, as the stream does
  const Byte* p = page.Data() + at;
  const Int64 uncompressed = Get<Int64>(p + 14);
  if (uncompressed < 0 || uncompressed > size) return false;
  value.append(reinterpret_cast<const char*>(p + kHeaderSize), static_cast<std::size_t>(uncompressed));
  return true;
}

void TABSDiskBlobManager::ReadPageList(Integer session, Integer firstPage, std::vector<Integer>& dataPages,
                                       std::vector<Integer>& listPages, Int64& compressedSize, TEntry* header) {
  const Integer d = pageManager_->PageDataSize;
  Integer listPage, count;
  Integer offset;
  {
    TPageUse first(pageManager_, pageManager_->GetPage(session, firstPage, true, ptTableBlob));
    const Byte* p = first.Data();
    compressedSize = Get<Int64>(p + 6);
    if (header) {
      header->BlockCount = Get<Integer>(p + 2);
      header->UncompressedSize = Get<Int64>(p + 14);
    }
    listPage = Get<Integer>(p + 22);
    offset = Get<Word>(p + 26);
    count = Get<Integer>(p + 28);
  }
  const Int64 pagesNeeded = compressedSize <= d - kLargeDataAt ? 1 : 1 + (compressedSize - (d - kLargeDataAt) + d - 1) / d;
  if (compressedSize < 0 || count != pagesNeeded || offset >= d)
    throw EABSException(20162, "Cannot read BLOB field value");
  dataPages.clear();
  listPages.clear();
  while (static_cast<Integer>(dataPages.size()) < count) {
    if (listPage < 0 || std::find(listPages.begin(), listPages.end(), listPage) != listPages.end())
      throw EABSException(20162, "Cannot read BLOB field value");
    listPages.push_back(listPage);
    TPageUse page(pageManager_, pageManager_->GetPage(session, listPage, true, ptTableBlob));
    for (; offset + 4 <= d && static_cast<Integer>(dataPages.size()) < count; offset += 4)
      dataPages.push_back(Get<Integer>(page.Data() + offset));
    listPage = page->GetNextPageNo();
    offset = 0;
  }
  if (dataPages.empty() || dataPages.front() != firstPage) throw EABSException(20162, "Cannot read BLOB field value");
}

void TABSDiskBlobManager::ReadLarge(Integer session, Integer pageNo, TEntry& entry) {
  std::vector<Integer> dataPages, listPages;
  Int64 size = 0;
  entry = {};
  ReadPageList(session, pageNo, dataPages, listPages, size, &entry);
  entry.Data.resize(static_cast<std::size_t>(size));
  const Integer d = pageManager_->PageDataSize;
  Int64 done = 0;
  for (std::size_t i = 0; i < dataPages.size() && done < size; ++i) {
    TPageUse page(pageManager_, pageManager_->GetPage(session, dataPages[i], true, ptTableBlob));
    const Integer from = i == 0 ? kLargeDataAt : 0;
    const Int64 n = std::min<Int64>(size - done, d - from);
    std::memcpy(entry.Data.data() + done, page.Data() + from, static_cast<std::size_t>(n));
    done += n;
  }
}

bool TABSDiskBlobManager::LooksLikeLargeBlob(Integer session, Integer pageNo) {
  try {
    TPageUse page(pageManager_, pageManager_->GetPage(session, pageNo, true, ptTableBlob));
    const Int64 size = Get<Int64>(page.Data() + 6);
    const Int64 count = Get<Integer>(page.Data() + 28);
    const Int64 d = pageManager_->PageDataSize;
    return count * d > size && (count - 2) * d < size;
  } catch (const EABSException&) {
    return false;
  }
}

void TABSDiskBlobManager::ReadBlob(Integer session, const TABSBlobRef& ref, TEntry& entry) {
  if (ref.BlobId == kLargeId) return ReadLarge(session, ref.PageNo, entry);
  if (ref.BlobId != kAmbiguousId) return ReadSmall(session, ref, entry);
  const bool large = LooksLikeLargeBlob(session, ref.PageNo);
  try {
    large ? ReadLarge(session, ref.PageNo, entry) : ReadSmall(session, ref, entry);
  } catch (const EABSException&) {
    large ? ReadSmall(session, ref, entry) : ReadLarge(session, ref.PageNo, entry);
  }
}

TABSBlobRef TABSDiskBlobManager::WriteBlob(Integer session, const TEntry& entry) {
  return FitsSmallPage(static_cast<Int64>(entry.Data.size())) ? WriteSmall(session, entry) : WriteLarge(session, entry);
}

TABSBlobRef TABSDiskBlobManager::WriteSmall(Integer session, const TEntry& entry) {
  const Integer need = kHeaderSize + static_cast<Integer>(entry.Data.size());
  Integer pageNo = -1;
  const bool found = pageIndex_.FindPageWithRoom(session, need, pageNo);
  TPageUse page(pageManager_, found ? pageManager_->GetPage(session, pageNo, true, ptTableBlob)
                                    : pageManager_->AddNewPage(session, ptTableBlob));
  TABSSmallBlobPage view(page.Get());
  const Integer end = view.GetEntryOffset(view.GetEntryCount());
  if (end + need > page->GetDataSize())
    throw EABSException(20290,
                        "Cannot add blob. Page is full: BlobCount=%d, BlobOffset=%d, BlobSize=%d, PageDataSize=%d, "
                        "SizeInBlobPageIndex=%d",
                        {view.GetEntryCount(), end, need, page->GetDataSize(), pageIndex_.GetUsed(session, page->PageNo)});
  TABSBlobRef ref;
  view.AddBlob(entry, ref);
  try {
    pageIndex_.AddToPage(session, need, page->PageNo);
  } catch (...) {
    Integer freed = 0;
    view.RemoveBlob(ref, freed);
    if (!found) pageManager_->FreePageOnCommit(session, page->PageNo);
    throw;
  }
  return ref;
}

TABSBlobRef TABSDiskBlobManager::WriteLarge(Integer session, const TEntry& entry) {
  const Integer d = pageManager_->PageDataSize;
  const Int64 size = static_cast<Int64>(entry.Data.size());
  std::vector<Integer> dataPages;
  Int64 done = 0;
  Integer lastUsed = 0;   // bytes used in the last data page
  Integer lastPage = -1;  // kept in use until the list is written after its data
  TABSPage* last = nullptr;
  auto release = [&] {
    if (last) pageManager_->ReleasePage(last);
    last = nullptr;
  };
  try {
    while (dataPages.empty() || done < size) {
      release();
      last = pageManager_->AddNewPage(session, ptTableBlob);
      lastPage = last->PageNo;
      dataPages.push_back(lastPage);
      const Integer from = dataPages.size() == 1 ? kLargeDataAt : 0;
      if (from) WriteHeader(last->GetData(), kLargeId, entry);
      const Int64 n = std::min<Int64>(size - done, d - from);
      if (n > 0) std::memcpy(last->GetData() + from, entry.Data.data() + done, static_cast<std::size_t>(n));
      done += n;
      lastUsed = from + static_cast<Integer>(n);
    }
    // The page list after the data, continuing on linked pages.
    Integer listPage = lastPage, listOffset = lastUsed;
    if (lastUsed >= d) {
      release();
      last = pageManager_->AddNewPage(session, ptTableBlob);
      listPage = last->PageNo;
      listOffset = 0;
    }
    Integer offset = listOffset;
    for (std::size_t i = 0; i < dataPages.size();) {
      for (; offset + 4 <= d && i < dataPages.size(); offset += 4, ++i) Put<Integer>(last->GetData() + offset, dataPages[i]);
      if (i < dataPages.size()) {
        TABSPage* next = pageManager_->AddNewPage(session, ptTableBlob);
        last->SetNextPageNo(next->PageNo);
        last->Dirty = true;
        release();
        last = next;
        offset = 0;
      }
    }
    release();
    TPageUse first(pageManager_, pageManager_->GetPage(session, dataPages.front(), true, ptTableBlob));
    Put<Integer>(first.Data() + 22, listPage);
    Put<Word>(first.Data() + 26, static_cast<Word>(listOffset));
    Put<Integer>(first.Data() + 28, static_cast<Integer>(dataPages.size()));
    first->Dirty = true;
  } catch (...) {
    release();
    throw;
  }
  return {dataPages.front(), kLargeId};
}

void TABSDiskBlobManager::DeleteSmall(Integer session, const TABSBlobRef& ref) {
  TPageUse page(pageManager_, pageManager_->GetPage(session, ref.PageNo, true, ptTableBlob));
  TABSSmallBlobPage view(page.Get());
  Integer freed = 0;
  view.RemoveBlob(ref, freed);
  if (view.GetEntryCount() == 0) pageManager_->FreePageOnCommit(session, ref.PageNo);
  pageIndex_.RemoveFromPage(session, freed, ref.PageNo);
}

void TABSDiskBlobManager::DeleteLarge(Integer session, Integer pageNo) {
  std::vector<Integer> dataPages, listPages;
  Int64 size = 0;
  ReadPageList(session, pageNo, dataPages, listPages, size, nullptr);
  for (Integer no : dataPages) pageManager_->FreePageOnCommit(session, no);
  for (Integer no : listPages) pageManager_->FreePageOnCommit(session, no);  // once each, however listed
}

void TABSDiskBlobManager::DeleteBlob(Integer session, TABSBlobRef& ref) {
  if (ref.BlobId == kLargeId) {
    DeleteLarge(session, ref.PageNo);
  } else if (ref.BlobId != kAmbiguousId) {
    DeleteSmall(session, ref);
  } else {
    const bool large = LooksLikeLargeBlob(session, ref.PageNo);
    try {
      large ? DeleteLarge(session, ref.PageNo) : DeleteSmall(session, ref);
    } catch (const EABSException&) {
      large ? DeleteSmall(session, ref) : DeleteLarge(session, ref.PageNo);
    }
  }
  ref = {};
}

// ---- records ----

void TABSDiskBlobManager::StoreBlob(Integer session, Byte* record, Integer i, const Byte* old) {
  TABSBlobRef oldRef = old && !GetBufferBit(i, old) ? GetBlobRef(old, i) : TABSBlobRef{};
  TEntry* entry = Attached(record, i);
  if (entry == nullptr || !entry->Modified) {
    if (old && GetBufferBit(i, record) && oldRef.IsStored()) {
      // Set to null without a written value.
      DeleteBlob(session, oldRef);
      SetBlobRef(record, i, {});
    } else if (old) {
      // Unchanged: the stored value stays.
      SetBlobRef(record, i, oldRef);
      SetBufferBit(GetBufferBit(i, old), i, record);
    } else if (!GetBufferBit(i, record) && GetBlobRef(record, i).IsStored()) {
      // A new record never shares another record's stored value.
      TEntry copy;
      ReadBlob(session, GetBlobRef(record, i), copy);
      SetBlobRef(record, i, copy.UncompressedSize > 0 ? WriteBlob(session, copy) : TABSBlobRef{});
      SetBufferBit(copy.UncompressedSize <= 0, i, record);
    } else {
      SetBlobRef(record, i, {});
    }
    FreeCacheEntry(record, i, false);
    return;
  }
  if (oldRef.IsStored()) DeleteBlob(session, oldRef);
  TABSBlobRef ref;
  if (entry->UncompressedSize > 0) ref = WriteBlob(session, *entry);
  SetBlobRef(record, i, ref);
  SetBufferBit(entry->UncompressedSize <= 0, i, record);
  entry->Modified = false;
  FreeCacheEntry(record, i, false);
}

void TABSDiskBlobManager::StoreRecordBlobs(Integer session, Byte* record, const Byte* old) {
  const TABSFieldDefs& defs = fieldManager_->FieldDefs;
  for (Integer i = 0; i < defs.Count(); ++i)
    if (defs.GetFieldDef(i)->IsBlob()) StoreBlob(session, record, i, old);
}

void TABSDiskBlobManager::DeleteFieldBlob(Integer session, const Byte* record, Integer fieldNo) {
  if (GetBufferBit(fieldNo, record)) return;
  TABSBlobRef ref = GetBlobRef(record, fieldNo);
  if (ref.IsStored()) DeleteBlob(session, ref);
  if (TEntry* entry = Attached(record, fieldNo)) entry->Modified = false;
}

void TABSDiskBlobManager::DeleteRecordBlobs(Integer session, const Byte* record) {
  const TABSFieldDefs& defs = fieldManager_->FieldDefs;
  for (Integer i = 0; i < defs.Count(); ++i)
    if (defs.GetFieldDef(i)->IsBlob()) DeleteFieldBlob(session, record, i);
}

void TABSDiskBlobManager::DeleteAllBlobs(Integer session) {
  if (!fieldManager_->HasBlobFields()) return;
  // Every value goes: the pages of small values (each listed in the page index, and holding
  // values of this table alone) are freed whole rather than taken apart value by value;
  // large values and values of the old ambiguous form free their own pages.
  const TABSFieldDefs& defs = fieldManager_->FieldDefs;
  std::vector<Byte> record(static_cast<std::size_t>(std::max(recordManager_->RecordSize, 1)));
  TABSNavigationRequest request;
  request.Mode = nmNext;
  request.Bof = true;
  request.RecordBuffer = record.data();
  for (recordManager_->GetRecord(session, request); request.Result == nrRead; recordManager_->GetRecord(session, request))
    for (Integer i = 0; i < defs.Count(); ++i) {
      if (!defs.GetFieldDef(i)->IsBlob() || GetBufferBit(i, record.data())) continue;
      TABSBlobRef ref = GetBlobRef(record.data(), i);
      if (ref.IsStored() && ref.BlobId == kLargeId) {
        DeleteLarge(session, ref.PageNo);
      } else if (ref.IsStored() && ref.BlobId == kAmbiguousId) {
        DeleteBlob(session, ref);
      }
    }
  if (pageIndex_.RootPageNo == -1) return;
  std::vector<Integer> smallPages;
  TABSKeyPath path;
  for (bool more = pageIndex_.FirstEntry(session, path); more; more = pageIndex_.NextEntry(session, path))
    smallPages.push_back(pageIndex_.GetKey(session, path));
  for (const Integer no : smallPages) pageManager_->FreePageOnCommit(session, no);
  pageIndex_.EmptyIndex(session);
}

void TABSDiskBlobManager::DropBlobStorage(Integer session) {
  DeleteAllBlobs(session);
  if (pageIndex_.RootPageNo != -1) pageIndex_.DropIndex(session);
}

void TABSDiskBlobManager::ReadBlobToStream(Integer session, const Byte* record, TStream& stream,
                                           TABSBLOBDescriptor& descriptor, Integer fieldNo) {
  descriptor.BlockCount = 0;
  descriptor.UncompressedSize = 0;
  if (GetBufferBit(fieldNo, record)) return;
  TEntry loaded;
  const TEntry* entry = LoadBlob(session, record, fieldNo, loaded);
  if (entry == nullptr) throw EABSException(20162, "Cannot read BLOB field value");
  if (!entry->Data.empty()) stream.WriteBuffer(entry->Data.data(), static_cast<Integer>(entry->Data.size()));
  descriptor.BlockCount = entry->BlockCount;
  descriptor.UncompressedSize = entry->UncompressedSize;
}

bool TABSDiskBlobManager::ReadPlainValue(Integer session, const Byte* record, Integer fieldNo, AnsiString& value) {
  if (GetBufferBit(fieldNo, record)) return true;
  if (Attached(record, fieldNo) == nullptr) {
    // Most values are small: their bytes go from the page to value at once.
    const TABSBlobRef ref = GetBlobRef(record, fieldNo);
    if (ref.IsStored() && ref.BlobId != kLargeId && ref.BlobId != kAmbiguousId)
      return ReadSmallPlain(session, ref, value);
  }
  TEntry loaded;
  const TEntry* entry = LoadBlob(session, record, fieldNo, loaded);
  if (entry == nullptr) throw EABSException(20162, "Cannot read BLOB field value");
  if (entry->UncompressedSize < 0 || static_cast<std::uint64_t>(entry->UncompressedSize) > entry->Data.size())
    return false;
  value.append(reinterpret_cast<const char*>(entry->Data.data()), static_cast<std::size_t>(entry->UncompressedSize));
  return true;
}

void TABSDiskBlobManager::CacheBlobFromStream(Byte* record, Integer fieldNo, TABSLocalBLOBStream& stream) {
  if (!stream.Modified) return;
  TEntry& entry = NewCacheEntry(record, fieldNo);
  TABSCompressedBLOBStream& compressed = stream.Compressed();
  entry.BlockCount = static_cast<Integer>(compressed.GetDescriptor().BlockCount);
  entry.UncompressedSize = compressed.GetDescriptor().UncompressedSize;
  entry.Modified = true;
  TStream& base = compressed.GetBaseStream();
  entry.Data.resize(static_cast<std::size_t>(base.GetSize()));
  base.Seek(Int64{0}, soBeginning);
  if (!entry.Data.empty()) base.ReadBuffer(entry.Data.data(), static_cast<Integer>(entry.Data.size()));
  SetBufferBit(stream.GetSize() == 0, fieldNo, record);
}

void TABSDiskBlobManager::GetBlobData(Integer session, const Byte* record, Byte*& data, TABSBlobDataHeader& header,
                                      Integer fieldNo) {
  data = nullptr;
  header = {};
  if (GetBufferBit(fieldNo, record)) return;
  TEntry loaded;
  const TEntry* entry = LoadBlob(session, record, fieldNo, loaded);
  if (entry == nullptr) throw EABSException(20291, "Cannot read BLOB field value");
  header.BlockCount = entry->BlockCount;
  header.UncompressedSize = entry->UncompressedSize;
  header.DataLength = static_cast<Int64>(entry->Data.size());
  if (entry->Data.empty()) return;
  data = static_cast<Byte*>(MemoryManager.GetMem(header.DataLength));
  std::memcpy(data, entry->Data.data(), entry->Data.size());
}

void TABSDiskBlobManager::SetBlobData(Byte* record, const Byte* data, const TABSBlobDataHeader& header,
                                      Integer fieldNo) {
  TEntry& entry = NewCacheEntry(record, fieldNo);
  entry.Modified = true;
  entry.BlockCount = header.BlockCount;
  entry.UncompressedSize = header.DataLength > 0 ? header.UncompressedSize : 0;
  if (header.DataLength > 0) entry.Data.assign(data, data + header.DataLength);
  SetBufferBit(header.DataLength == 0, fieldNo, record);
}
