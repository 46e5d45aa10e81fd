// TABSDiskPageManager: the page manager of a database file. It keeps the in-memory copies of
// the file's main header, crypto block and lock block, reads and writes pages at their file
// positions (encrypting their data when the file has a password and checking a CRC of the
// plain data), hands out object ids and takes the byte-range locks that coordinate the
// processes sharing the file.
//
// File layout (little-endian; H = 0 for files created here, else where the signature was
// found in a larger file):
//   H+0    76  main header
//   H+76  280  crypto block
//   H+356  20  lock block: int16 size 20, then zeros; bytes +3 (tables) and +4 (header)
//              are lock bytes only
//   H+376   4  object-id area: int32 last object id handed out; its first byte is a lock byte
//   H+380      pages 0 .. page count - 1, page size bytes each
// Main header:
//   0  16  "RIR0IZUROZIVIVID"        16  2  int16 header size 76
//   18  8  double version 6.07 (below 2.99: an old format)
//   26  2  uint16 page size            28  2  uint16 pages per extent
//   30  4  int32 page count            34  4  int32 last used page, -1 when empty
//   38  4  int32 change counter, +1 per commit
//   42  1  state: 2 at rest, 1 while a commit writes pages
//   43  1  encrypted: 0 no, 0xFF yes  44 32  zero
// Crypto block:
//   0   2  int16 size 280              2  1  cipher id        3  1  zero
//   4 256  check bytes 0..254, stored encrypted with the password (zero when not encrypted)
//   260 4  uint32 CRC32 (start 0) of the plain check bytes     264 16  zero
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "dbengine/storage/database_file.h"
#include "dbengine/storage/free_space_manager.h"
#include "dbengine/storage/page_manager.h"
#include "dbengine/storage/rollback_journal.h"
#include "dbengine/storage/session.h"
#include "dbengine/storage/table_pages_cache_manager.h"

// Codes size bytes of buffer in place with the password under the cipher id; false when the
// cipher raised. An unknown id leaves the buffer as it is.
bool EncryptWithPassword(Byte cipherId, void* buffer, Integer size, const AnsiString& password);
bool DecryptWithPassword(Byte cipherId, void* buffer, Integer size, const AnsiString& password);

// Calls lock up to attempts times, sleeping delayMs (through the installed clock) after every
// failure; true at the first success.
bool RetryLock(Integer attempts, Cardinal delayMs, const std::function<bool()>& lock);

// The wait every storage-engine lock uses before it reports "Database is locked".
inline constexpr Integer LockRetryAttempts = 4500;
inline constexpr Cardinal LockRetryDelayMs = 20;

inline constexpr Integer DatabaseHeaderSize = 76;
inline constexpr Integer CryptoBlockSize = 280;
inline constexpr Integer LockBlockSize = 20;

class TABSDiskPageManager : public TABSPageManager {
 public:
  TABSDiskPageManager();
  ~TABSDiskPageManager() override;

  // Creates a database file of 380 bytes: header, crypto block (with a check block when
  // the password is not empty), lock block and object-id area; no pages. 10461 when a file
  // is already open here. Without mustBeNew it replaces any file of the name. With
  // mustBeNew the file is built out of sight (its commits need no journal) and takes its
  // name only in PublishDatabaseFile; closing it before removes it. 30361 when the name
  // exists (that file is left untouched).
  void CreateDatabaseFile(const AnsiString& fileName, const TABSPassword& password, Word pagesPerExtent,
                          Word pageSize, bool mustBeNew = false);
  // Gives a file created with mustBeNew its name, whole, or raises 30361 when the name has
  // been taken meanwhile (see TABSDatabaseFile::Publish).
  void PublishDatabaseFile();
  // Opens a database file. readOnly is set when the file cannot be written; multiUser is
  // cleared for a file with the read-only attribute (an exclusive open makes the page
  // manager single-user but leaves multiUser as it was); needsRepair tells that a commit was cut short
  // or the format is old. 20230 while another process holds the header lock; 10470 for a
  // foreign signature; 30445 for a wrong password; 20237 for sizes that do not fit the file.
  // On an error the file stays open: the caller closes it.
  void OpenDatabaseFile(const AnsiString& fileName, const TABSPassword& password, bool& multiUser, bool exclusive,
                        bool& needsRepair, bool& readOnly);
  // Closes the file; a failing close only marks it closed. A file never published goes.
  void CloseDatabaseFile();
  // Whether the file is read-only or cannot be written; a read-only attribute clears multiUser.
  static bool IsFileReadOnly(const AnsiString& fileName, bool& multiUser);

  void ReadHeader();
  // check: in design-time mode, refuse (20196) when another application committed since.
  void WriteHeader(bool check);
  Byte* GetDatabaseHeader() { return header_.data(); }
  const Byte* GetCryptoBlock() const { return crypto_.data(); }
  void ReadCryptoBlock();
  void WriteCryptoBlock();
  void ReadLockBlockSize();
  void WriteLockBlock();
  const TABSPassword& GetPassword() const { return password_; }
  bool IsEncrypted() const { return header_[43] != 0; }
  bool IsOpened() const { return file_.IsOpened() || parked_; }
  // A commit is writing under its journal.
  bool IsCommitting() const { return journal_.IsActive(); }
  TABSDatabaseFile& GetFile() { return file_; }
  void FlushFileBuffers();
  // Present while the file is open.
  TABSDatabaseFreeSpaceManager* GetFreeSpaceManager() const { return freeSpace_.get(); }
  TABSDiskTablePagesCacheManager& GetPagesCacheManager() { return pagesCache_; }

  // Header fields of the in-memory copy.
  Integer GetHeaderPageCount() const;
  Integer GetLastUsedPage() const;
  void SetLastUsedPage(Integer pageNo);
  void SetHeaderPageCount(Integer count);
  Integer GetChangeCounter() const;
  // The change counter as the file holds it now, read without the header lock: a commit
  // going on shows the count before it until its last write.
  Integer ReadStoredChangeCounter();
  Byte GetState() const { return header_[42]; }
  Word GetPagesPerExtent() const;

  // Page area position + pageNo x page size; 10471 for -1.
  Int64 PageOffset(Integer pageNo) const;
  // Raw access to part of a page: no cache, no decryption. 10476 / 10477 when the part
  // reaches past the page.
  void ReadPagePart(void* buffer, Integer pageNo, Integer count, Integer offset);
  void WritePagePart(const void* buffer, Integer pageNo, Integer count, Integer offset);
  void WritePageChangeCounter(Integer pageNo, Integer value);

  bool LockTablesByte();
  bool UnlockTablesByte();
  // Re-entrant within this page manager. The first lock replays a journal that a writer
  // killed mid-commit left behind.
  bool LockHeader();
  bool UnlockHeader();
  // LockHeader with the engine's wait.
  bool LockHeaderWithRetry();
  bool LockObjectIdArea();
  bool UnlockObjectIdArea();
  bool LockPageByte(Integer pageNo, Integer offset);
  bool UnlockPageByte(Integer pageNo, Integer offset);
  // count bytes from offset as one range: unlocked only as that same range.
  bool LockPageRegion(Integer pageNo, Integer offset, Integer count);
  bool UnlockPageRegion(Integer pageNo, Integer offset, Integer count);
  bool IsPageByteLocked(Integer pageNo, Integer offset);
  bool IsPageRegionLocked(Integer pageNo, Integer offset, Integer count);

  // Adds n pages at the end of the file (the header is not written).
  void GrowFile(Integer n);
  // Cuts n pages from the end: the header with the smaller count is written (and, outside
  // a commit, flushed) before the file is cut.
  void ShrinkFile(Integer n);
  // Cuts the pages after the last one the page maps hold used, under the header lock and
  // from the file's current header, so a page another process just took is never cut.
  // 20232 while the header stays locked; 30399 when no file is open.
  void TruncateFreeTail();
  // The next object id, unique between processes; a read-only file adds a random amount
  // to the stored value and keeps its own counter above it, so ids never repeat here.
  Integer NextObjectID();
  void InitObjectIdArea();

  // The page manager interface. Map pages are refused by GetPage and FreePageOnCommit (30434).
  // A freed page takes the freed marker as its change counter in the file, for the
  // processes that cache it and for every later reader; ReadPage also gives a page free in
  // the maps the marker in memory.
  Integer GetPageCount() override;
  void AllocatePage(TABSPage* page) override;
  void FreePage(Integer pageNo) override;
  // Inside a commit the maps are changed under one header lock and each map page written
  // once (the commit journalled them all before).
  void FreePages(const std::vector<Integer>& pageNos) override;
  void FreePageOnCommit(Integer session, Integer pageNo) override;
  TABSPage* GetPage(Integer session, Integer pageNo, bool checkCurrent, Word expectedType) override;
  bool ReadPage(TABSPage* page) override;
  void WritePage(TABSPage* page) override;
  // Plain pages go to the file in one write.
  void WritePageRun(TABSPage* const* pages, Integer count) override;
  bool TracksChangeCounters() const override { return MultiUser; }
  // Single-user: always. Multi-user: the page was confirmed for the session under the
  // stamp of the locked table it works on.
  bool IsPageCurrentForSession(Integer session, TABSPage* page) override;
  void MarkPageCurrentForSession(Integer session, TABSPage* page) override;
  // A pages-cache stamp no table of this file had before.
  Integer NewCacheStamp() { return ++cacheStamps_; }
  Integer ReadPageChangeCounter(Integer pageNo) override;
  // Writes the session's pages under a rollback journal (none while the file is being
  // created): a commit cut off at any point, by a kill or a failure, leaves the file with
  // exactly the commits that finished. One that fails here leaves everything kept in memory
  // (header, map images, cached pages) as the file is again and rolls the session back.
  // Free pages at the end of the file are cut off after the journal is gone.
  // 20233 when a page the session changed was committed by another session after the
  // session read it (single-user files, where sessions take no table locks).
  void CheckPagesUnchangedSinceRead(Integer session);
  void CommitSessionPages(Integer session) override;

  // A change held for one commit (TABSDiskDatabaseData::BeginSingleCommit) takes many pages
  // that nothing committed refers to until its commit: from BeginPageRuns on, AllocatePage
  // hands them out from runs taken from the free space at once (AllocateRun: one header lock,
  // one write of each map page and of the header per run, instead of per page), each run
  // longer than the one before, up to kMostRunPages; the file grows by at least what the
  // runs took so far. EndPageRuns gives back the pages not handed out (and cuts a free tail
  // of a growth step or more); one that cannot be given back stays used (lost space, never
  // lost data).
  void BeginPageRuns();
  void EndPageRuns();
  static constexpr Integer kMostRunPages = 256;

  bool Exclusive = false;  // opened exclusively: every table lock is granted at once

 private:
  // The freed marks of pages freed by a commit (journalled first by SaveFreedCounters),
  // each run of consecutive pages read and written as one range where it can be read.
  void SaveFreedCounters(const std::vector<Integer>& pageNos);
  void WriteFreedMarks(const std::vector<Integer>& pageNos);
  // Reads into counterSpan_ the bytes from first's change counter to that of the count-th page.
  bool ReadCounterSpan(Integer first, Integer count);
  class TFileUse;
  // In design-time mode, closes the file between operations from now on.
  void ParkInDesignTime();
  void SetDefaultHeader();
  // Before the file changes outside a commit: its journal can be made (see
  // TABSRollbackJournal::Prepare), else the change is refused with 20298.
  void PrepareChange();
  void CheckHeaderFits();
  // Map pages are never encrypted.
  bool IsMapPage(Integer pageNo) const { return freeSpace_ && freeSpace_->IsSystemPage(pageNo); }

  std::unique_ptr<TABSDatabaseFreeSpaceManager> freeSpace_;  // while the file is open
  TABSDatabaseFile file_;                       // the database file
  TABSRollbackJournal journal_;                 // active while a commit writes
  std::vector<Byte> runImage_;                  // WritePageRun's pages side by side
  std::vector<Byte> counterSpan_;               // a run of freed pages, first counter to last
  std::vector<Integer> reserved_;               // the page run being handed out, ascending
  std::size_t reservedNext_ = 0;                // its first page not yet handed out
  Integer runPages_ = 0;                        // length of the next run; 0 outside page runs
  Integer runTaken_ = 0;                        // pages of the runs taken since BeginPageRuns
  TABSDiskTablePagesCacheManager pagesCache_;   // which cached pages sessions may trust
  std::array<Byte, DatabaseHeaderSize> header_{};  // main header copy
  std::array<Byte, CryptoBlockSize> crypto_{};  // crypto block copy; check bytes plain after open
  std::array<Byte, LockBlockSize> lockBlock_{};  // lock block copy
  TABSPassword password_;                       // key of the pages
  Integer headerLockCount_ = 0;                 // LockHeader nesting
  bool journalChecked_ = false;                 // a single-user open looked for a journal
  bool parked_ = false;                         // design-time: the file is open only per operation
  Integer readOnlyObjectId_ = 0;                // last id handed out from a read-only file
  std::atomic<Integer> cacheStamps_{0};         // the last stamp NewCacheStamp handed out
  Int64 headerPos_ = 0;                         // H
  Int64 cryptoPos_ = 76;                        // crypto block position
  Int64 lockBlockPos_ = 356;                    // lock block position
  Int64 objectIdPos_ = 376;                     // object-id area position
  Int64 pageAreaPos_ = 380;                     // page 0 position
};
