// TABSDiskBlobManager: the BLOB values of one table in a database file, kept in their
// compressed form (the blocks of a compressed BLOB stream). Values that fit a page with room
// to spare share small-BLOB pages; larger ones get a chain of pages and a page list. Values a
// cursor has written and not yet posted wait in cache entries attached to its record buffer.
//
// A BLOB field's 10 bytes in a record buffer:
//   0  4  int32 page: the small-BLOB page or a large BLOB's first page; 0 or -1 for none
//   4  2  uint16 id on a small-BLOB page; 0xFFFF marks a large BLOB
//   6  4  handle of the attached cache entry (0: none); never stored
// Small-BLOB page (type 11), data area: uint16 entry count, then entries packed in the order
// they were added, each a 22-byte header and the C compressed bytes:
//   0 2 uint16 id (unique on the page, never 0xFFFF)   2 4 int32 block count
//   6 8 int64 C                                         14 8 int64 uncompressed size
// Large BLOB: the first page's data area holds the header above (id unused), at 22 the page
// list's place (int32 page, uint16 offset in its data area, int32 data page count), and the
// data from 32; further data pages are full from 0. The page list (int32 per data page, the
// first included) follows the data in the last data page, or starts a new page when that one
// is full, and continues on pages linked through the header's next-page field.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "dbengine/foundation/blob_stream.h"
#include "dbengine/storage/btree_page_index.h"
#include "dbengine/storage/disk_record_manager.h"
#include "dbengine/storage/table_data.h"

class TABSLocalBLOBStream;

// Where a stored value lies.
struct TABSBlobRef {
  Integer PageNo = -1;
  Word BlobId = 0xFFFF;
  bool IsStored() const { return PageNo != 0 && PageNo != -1; }
};

class TABSPage;

class TABSDiskBlobManager : public TObject {
 public:
  TABSDiskBlobManager(TABSDiskPageManager* pageManager, TABSDiskRecordManager* recordManager,
                      TABSBaseFieldManager* fieldManager);
  // Values never posted are dropped.
  ~TABSDiskBlobManager() override;

  void LoadBlobPageIndexRoot(TStream& stream);
  void SaveBlobPageIndexRoot(TStream& stream) const;
  void CreateBlobPageIndex() { pageIndex_.CreateIndex(SystemSessionID); }
  // Deletes the stored values of every record and empties the BLOB page index.
  void DeleteAllBlobs(Integer session);
  void DropBlobStorage(Integer session);

  // Posting a record: StoreBlob for every BLOB field.
  void StoreRecordBlobs(Integer session, Byte* record, const Byte* old);
  // Deleting a record: DeleteFieldBlob for every BLOB field.
  void DeleteRecordBlobs(Integer session, const Byte* record);
  // The field's value into stream (compressed blocks) and its block count and size.
  void ReadBlobToStream(Integer session, const Byte* record, TStream& stream, TABSBLOBDescriptor& descriptor,
                        Integer fieldNo);
  // An uncompressed value's bytes appended to value (nothing for a null field); false, with
  // nothing appended, when the stored sizes disagree, which the stream road reports.
  bool ReadPlainValue(Integer session, const Byte* record, Integer fieldNo, AnsiString& value);
  // A written stream's value waits in an entry attached to the field of record.
  void CacheBlobFromStream(Byte* record, Integer fieldNo, TABSLocalBLOBStream& stream);
  // The stored form: data (a memory-manager block the caller frees; nullptr when empty). A
  // copy rather than the cache entry's own bytes: SetBlobData on the same field drops that
  // entry before it copies, so a field copied onto itself would read freed memory.
  void GetBlobData(Integer session, const Byte* record, Byte*& data, TABSBlobDataHeader& header, Integer fieldNo);
  void SetBlobData(Byte* record, const Byte* data, const TABSBlobDataHeader& header, Integer fieldNo);
  // FreeCacheEntry when a record buffer is given.
  void ReleaseCacheEntry(Byte* record, Integer fieldNo, bool force);
  Integer CacheEntryCount() const { return static_cast<Integer>(cache_.size()); }

  // A value in memory: read from the file, or written and waiting for its record's post.
  struct TEntry {
    Integer BlockCount = 0;
    Int64 UncompressedSize = 0;
    bool Modified = false;
    std::vector<Byte> Data;  // the compressed blocks
  };

  // One BLOB field of a record buffer.
  // An empty entry (not modified) attached to the field. An entry attached already is
  // dropped first, written or not: the field's handle is the only way to it.
  TEntry& NewCacheEntry(Byte* record, Integer fieldNo);
  // Drops the entry attached to the field, if any; a written one only when forced.
  void FreeCacheEntry(Byte* record, Integer fieldNo, bool force);
  // The field's value: the entry attached to it, else the stored value read into scratch;
  // nullptr when neither is there (nothing stored). The stored value is not attached: the
  // handle bytes go with the next record read into the buffer, and an entry left attached
  // then would stay in the cache, reached by nothing, until the table closes.
  const TEntry* LoadBlob(Integer session, const Byte* record, Integer fieldNo, TEntry& scratch);
  // With a written value: stores it in place of the value that old (the stored record)
  // held, clears its written mark and lets its entry go. Without one: old's value stays,
  // or is given up when the field was set to null (its pages would otherwise be lost). An
  // insert (old nullptr) of a buffer that refers to another record's value gets a copy of
  // it: sharing one stored value, deleting either record would take the other's with it.
  void StoreBlob(Integer session, Byte* record, Integer fieldNo, const Byte* old);
  // Gives the field's stored value up (nothing for a null field); an entry attached to it
  // is no longer a written value waiting for this record, and goes at its next release.
  void DeleteFieldBlob(Integer session, const Byte* record, Integer fieldNo);
  void ReadBlob(Integer session, const TABSBlobRef& ref, TEntry& entry);
  TABSBlobRef WriteBlob(Integer session, const TEntry& entry);
  void DeleteBlob(Integer session, TABSBlobRef& ref);

 private:
  TABSBlobRef GetBlobRef(const Byte* record, Integer fieldNo) const;
  void SetBlobRef(Byte* record, Integer fieldNo, const TABSBlobRef& ref) const;
  // The entry attached to the field, or nullptr.
  TEntry* Attached(const Byte* record, Integer fieldNo) const;
  bool FitsSmallPage(Int64 size) const;
  bool LooksLikeLargeBlob(Integer session, Integer pageNo);
  void ReadSmall(Integer session, const TABSBlobRef& ref, TEntry& entry);
  // ReadPlainValue's read of a small value.
  bool ReadSmallPlain(Integer session, const TABSBlobRef& ref, AnsiString& value);
  void ReadLarge(Integer session, Integer pageNo, TEntry& entry);
  TABSBlobRef WriteSmall(Integer session, const TEntry& entry);
  TABSBlobRef WriteLarge(Integer session, const TEntry& entry);
  void DeleteSmall(Integer session, const TABSBlobRef& ref);
  void DeleteLarge(Integer session, Integer pageNo);
  // The data pages of a large BLOB in order, and the pages its list occupies.
  void ReadPageList(Integer session, Integer firstPage, std::vector<Integer>& dataPages,
                    std::vector<Integer>& listPages, Int64& compressedSize, TEntry* header);

  TABSDiskPageManager* pageManager_;                  // not owned
  TABSDiskRecordManager* recordManager_;              // not owned
  TABSBaseFieldManager* fieldManager_;                // not owned
  TABSBTreeBlobPageIndex pageIndex_;                  // small-BLOB pages and their used bytes
  std::map<std::uint32_t, std::unique_ptr<TEntry>> cache_;  // attached entries by handle
  std::uint32_t lastHandle_ = 0;                      // handles are never reused
};

// A view over one fetched small-BLOB page (not owned): its entries, found by id.
class TABSSmallBlobPage {
 public:
  explicit TABSSmallBlobPage(TABSPage* page) : page_(page) {}
  Word GetEntryCount() const;
  void SetEntryCount(Word count);
  // Data offset of entry n: the entries are walked from offset 2, each 22 + C bytes long.
  Integer GetEntryOffset(Integer n) const;
  // The page's entry count first, then upwards, wrapping below 0xFFFF; 255 is skipped, as
  // a reference with that id is read by guessing its form. 20172 when none is free.
  Word NewBlobId() const;
  // Appends the entry after the last one under a new id; the page is marked modified.
  void AddBlob(const TABSDiskBlobManager::TEntry& entry, TABSBlobRef& ref);
  // Removes the entry with the reference's id, moving the following bytes down over it;
  // 20171 "Cannot find blob field" when no entry has the id.
  void RemoveBlob(const TABSBlobRef& ref, Integer& freedSize);
  // The entry with the reference's id (not modified, its own copy of the data); left empty
  // when no entry has the id.
  void ReadBlobEntry(TABSDiskBlobManager::TEntry& entry, const TABSBlobRef& ref) const;
  // Data offset of the entry with the id, -1 when none.
  Integer FindEntry(Word id) const;

 private:
  TABSPage* page_;
};

