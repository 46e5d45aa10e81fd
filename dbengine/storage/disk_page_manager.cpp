#include "dbengine/storage/disk_page_manager.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/cipher_algorithms.h"
#include "dbengine/foundation/crc32.h"
#include "dbengine/storage/page.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/files.h"
#include "platform/rtl/oserror.h"
#include "platform/rtl/random.h"

namespace {

constexpr const char* kSignature = "RIR0IZUROZIVIVID";
constexpr Integer kSignatureSize = 16;
constexpr double kVersion = 6.07;
constexpr double kOldVersion = 2.99;
constexpr Byte kStateAtRest = 2;
constexpr Byte kStateCommitting = 1;
constexpr Integer kCheckBytes = 256;
constexpr Integer kReadOnlyIdSpread = 10000;
constexpr const char* kNotOpened = "Error - database file is not opened.";

Integer GetInt(const Byte* p) {
  return static_cast<Integer>(Cardinal(p[0]) | Cardinal(p[1]) << 8 | Cardinal(p[2]) << 16 | Cardinal(p[3]) << 24);
}
void PutInt(Byte* p, Integer v) {
  const auto u = static_cast<Cardinal>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<Byte>(u >> (8 * i));
}
Word GetWord(const Byte* p) { return static_cast<Word>(p[0] | p[1] << 8); }
void PutWord(Byte* p, Word v) {
  p[0] = static_cast<Byte>(v);
  p[1] = static_cast<Byte>(v >> 8);
}

}  // namespace

bool EncryptWithPassword(Byte cipherId, void* buffer, Integer size, const AnsiString& password) {
  try {
    EncryptWithAlgorithm(cipherId, password, buffer, size);
    return true;
  } catch (...) {
    return false;
  }
}

bool DecryptWithPassword(Byte cipherId, void* buffer, Integer size, const AnsiString& password) {
  try {
    DecryptWithAlgorithm(cipherId, password, buffer, size);
    return true;
  } catch (...) {
    return false;
  }
}

bool RetryLock(Integer attempts, Cardinal delayMs, const std::function<bool()>& lock) {
  for (Integer i = 0; i < attempts; ++i) {
    if (lock()) return true;
    Sleep(delayMs);
  }
  return false;
}

TABSDiskPageManager::TABSDiskPageManager() {
  PageHeaderSize = ABSPageHeaderSize;
  SetDefaultHeader();
  file_.SetJournal(&journal_);
}

TABSDiskPageManager::~TABSDiskPageManager() {
  CloseDatabaseFile();
  // Cached pages go before the file they came from.
  for (Integer i = SharedCache.Count() - 1; i >= 0; --i) SharedCache.GetPage(i)->FreeBuffer();
}

void TABSDiskPageManager::SetDefaultHeader() {
  header_.fill(0);
  std::memcpy(header_.data(), kSignature, kSignatureSize);
  PutWord(&header_[16], DatabaseHeaderSize);
  std::memcpy(&header_[18], &kVersion, sizeof kVersion);
  PutInt(&header_[30], 0);
  PutInt(&header_[34], -1);
  header_[42] = kStateAtRest;
  crypto_.fill(0);
  PutWord(&crypto_[0], CryptoBlockSize);
  lockBlock_.fill(0);
  PutWord(&lockBlock_[0], LockBlockSize);
}

// In design-time mode the file is open only while the page manager works on it: every
// operation that touches it opens it first (when it is the outermost one) and closes it
// after, so that a designer holding the database never keeps the file from others.
class TABSDiskPageManager::TFileUse {
 public:
  explicit TFileUse(TABSDiskPageManager& pm) : file_(pm.parked_ ? &pm.file_ : nullptr) {
    if (file_) file_->BeginUse();
  }
  ~TFileUse() {
    try {
      if (file_) file_->EndUse();
    } catch (const EABSException&) {
      // Closing failed: the next use reopens it.
    }
  }
  TFileUse(const TFileUse&) = delete;
  TFileUse& operator=(const TFileUse&) = delete;

 private:
  TABSDatabaseFile* file_;  // nullptr outside design-time mode
};

Integer TABSDiskPageManager::GetHeaderPageCount() const { return GetInt(&header_[30]); }
Integer TABSDiskPageManager::GetLastUsedPage() const { return GetInt(&header_[34]); }
void TABSDiskPageManager::SetLastUsedPage(Integer pageNo) { PutInt(&header_[34], pageNo); }
void TABSDiskPageManager::SetHeaderPageCount(Integer count) {
  PutInt(&header_[30], count);
  PageCount = count;
}
Integer TABSDiskPageManager::GetChangeCounter() const { return GetInt(&header_[38]); }
Word TABSDiskPageManager::GetPagesPerExtent() const { return GetWord(&header_[28]); }

Integer TABSDiskPageManager::ReadStoredChangeCounter() {
  const TFileUse use(*this);
  if (!file_.IsOpened()) throw EABSException(10459, kNotOpened);
  Byte stored[4] = {};
  file_.ReadBufferOrRaise(stored, 10464, headerPos_ + 38, 4);
  return GetInt(stored);
}

void TABSDiskPageManager::ReadHeader() {
  const TFileUse use(*this);
  if (!file_.IsOpened()) throw EABSException(10459, kNotOpened);
  header_.fill(0);
  file_.ReadBufferOrRaise(header_.data(), 10464, headerPos_, DatabaseHeaderSize);
  PageCount = GetHeaderPageCount();
}

void TABSDiskPageManager::PrepareChange() {
  // A file nobody sees yet needs no journal: a creation that fails removes it.
  if (file_.IsOpened() && !file_.IsUnpublished() && file_.GetAccessMode() == 1) journal_.Prepare(file_);
}

void TABSDiskPageManager::WriteHeader(bool check) {
  const TFileUse use(*this);
  if (!file_.IsOpened()) throw EABSException(10460, kNotOpened);
  PrepareChange();
  // A new file has no header yet to compare with.
  if (DesignTimeMode && file_.GetSize() >= headerPos_ + DatabaseHeaderSize) {
    std::array<Byte, DatabaseHeaderSize> stored{};
    file_.ReadBufferOrRaise(stored.data(), 20195, headerPos_, DatabaseHeaderSize);
    if (check && GetInt(&stored[38]) != GetChangeCounter() && stored[42] == kStateCommitting)
      throw EABSException(20196, "Cannot write changes. Database file was modified by external application");
  }
  file_.WriteBuffer(header_.data(), 10462, headerPos_, DatabaseHeaderSize);
}

void TABSDiskPageManager::ReadCryptoBlock() {
  const TFileUse use(*this);
  if (!file_.IsOpened()) throw EABSException(30436, kNotOpened);
  file_.ReadBufferOrRaise(crypto_.data(), 30439, cryptoPos_, CryptoBlockSize);
}

void TABSDiskPageManager::WriteCryptoBlock() {
  const TFileUse use(*this);
  if (!file_.IsOpened()) throw EABSException(30437, kNotOpened);
  PrepareChange();
  file_.WriteBuffer(crypto_.data(), 30438, cryptoPos_, CryptoBlockSize);
}

void TABSDiskPageManager::ReadLockBlockSize() {
  const TFileUse use(*this);
  if (!file_.IsOpened()) throw EABSException(30441, kNotOpened);
  file_.ReadBufferOrRaise(lockBlock_.data(), 30442, lockBlockPos_, 2);
}

void TABSDiskPageManager::WriteLockBlock() {
  const TFileUse use(*this);
  if (!file_.IsOpened()) throw EABSException(30443, kNotOpened);
  PrepareChange();
  file_.WriteBuffer(lockBlock_.data(), 30444, lockBlockPos_, LockBlockSize);
}

void TABSDiskPageManager::CreateDatabaseFile(const AnsiString& fileName, const TABSPassword& password,
                                             Word pagesPerExtent, Word pageSize, bool mustBeNew) {
  if (IsOpened()) throw EABSException(10461, "Error - database file %s is in use.", {fileName});
  PageSize = pageSize;
  PageDataSize = static_cast<Word>(pageSize - ABSPageHeaderSize);
  password_ = password;
  if (mustBeNew)
    file_.CreateUnpublished(fileName);
  else
    file_.CreateFile(fileName);
  SetDefaultHeader();
  headerPos_ = 0;
  cryptoPos_ = DatabaseHeaderSize;
  lockBlockPos_ = cryptoPos_ + CryptoBlockSize;
  objectIdPos_ = lockBlockPos_ + LockBlockSize;
  pageAreaPos_ = objectIdPos_ + 4;
  PageCount = 0;
  header_[43] = password.Password.empty() ? 0 : 0xFF;
  PutWord(&header_[26], pageSize);
  PutWord(&header_[28], pagesPerExtent);
  if (IsEncrypted()) {
    crypto_[2] = password.CipherId;
    Byte* check = &crypto_[4];
    for (Integer i = 0; i < kCheckBytes; ++i) check[i] = static_cast<Byte>(Random(255));
    PutInt(&crypto_[260], static_cast<Integer>(ComputeCRC32(0, check, kCheckBytes)));
    std::array<Byte, kCheckBytes> stored;
    std::memcpy(stored.data(), check, kCheckBytes);
    if (!EncryptWithPassword(password.CipherId, stored.data(), kCheckBytes, password.Password))
      throw EABSException(30438, "Cannot encrypt the check block");
    std::memcpy(check, stored.data(), kCheckBytes);
    WriteHeader(true);
    WriteCryptoBlock();
    // The in-memory copy keeps the check bytes plain, as after an open.
    DecryptWithPassword(password.CipherId, check, kCheckBytes, password.Password);
  } else {
    WriteHeader(true);
    WriteCryptoBlock();
  }
  WriteLockBlock();
  InitObjectIdArea();
  freeSpace_ = std::make_unique<TABSDatabaseFreeSpaceManager>(this);
  ParkInDesignTime();
}

bool TABSDiskPageManager::IsFileReadOnly(const AnsiString& fileName, bool& multiUser) {
  const Integer attr = FileGetAttr(fileName);
  if (attr != -1 && (attr & faReadOnly)) {
    multiUser = false;
    return true;
  }
  const THandle h = FileOpen(fileName, fmOpenReadWrite | (multiUser ? fmShareDenyNone : fmShareDenyRead));
  // Another process kept the file's open gate past the wait (it is stopped in the middle of
  // an open): the file is as locked as a header nobody gives back.
  if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_LOCK_VIOLATION)
    throw EABSException(20230, "Database is locked");
  if (h == INVALID_HANDLE_VALUE) return true;
  Byte b = 0;
  bool readOnly = false;
  if (FileRead(h, &b, 1) == 1) {
    FileSeek(h, 0, 0);
    readOnly = FileWrite(h, &b, 1) != 1;
  }
  FileClose(h);
  return readOnly;
}

// A header whose sizes and counts do not fit the file would send page reads and the maps
// past its end or into the blocks before the pages: such a file is refused at the open.
void TABSDiskPageManager::CheckHeaderFits() {
  const Word pageSize = GetWord(&header_[26]);
  const Integer pageCount = GetHeaderPageCount();
  const Integer lastUsed = GetLastUsedPage();
  const bool fits = pageSize > ABSPageHeaderSize && pageCount >= 0 && lastUsed >= -1 && lastUsed < pageCount &&
                    GetWord(&crypto_[0]) == CryptoBlockSize && GetWord(&lockBlock_[0]) >= LockBlockSize &&
                    pageAreaPos_ + Int64{pageCount} * pageSize <= file_.GetSize();
  if (!fits) throw EABSException(20237, "Invalid database format");
}

void TABSDiskPageManager::OpenDatabaseFile(const AnsiString& fileName, const TABSPassword& password, bool& multiUser,
                                           bool exclusive, bool& needsRepair, bool& readOnly) {
  if (IsOpened()) throw EABSException(10462, "Error - database file %s is in use.", {fileName});
  password_ = password;
  if (!readOnly && FileExists(fileName)) readOnly = IsFileReadOnly(fileName, multiUser);
  MultiUser = multiUser;
  Exclusive = exclusive;
  Byte access = 1, share = 1;
  if (readOnly) {
    access = 0;
  } else if (exclusive) {
    // Nobody else can open the file: the page manager works single-user, while the
    // database keeps the mode its sessions asked for.
    share = 0;
    MultiUser = false;
  }
  file_.OpenFile(fileName, access, share);
  headerPos_ = 0;
  if (!LockHeaderWithRetry()) throw EABSException(20230, "Database is locked");
  try {
    Int64 found = 0;
    headerPos_ = file_.FindDatabaseHeader(found) ? found : 0;
    if (file_.GetSize() - headerPos_ < DatabaseHeaderSize) {
      // A file too short for a header: what it holds is shown as the signature found.
      header_.fill(0);
      file_.ReadBuffer(header_.data(), headerPos_, DatabaseHeaderSize);
    } else {
      ReadHeader();
    }
    double version = 0;
    std::memcpy(&version, &header_[18], sizeof version);
    // Every commit is whole (the journal puts a broken one back), so a process that ended
    // without closing leaves the file at rest: only a commit cut off in its middle, or an old
    // format, asks for a repair.
    needsRepair = header_[42] != kStateAtRest || !(version >= kOldVersion);
  } catch (...) {
    UnlockHeader();
    throw;
  }
  UnlockHeader();
  if (std::memcmp(header_.data(), kSignature, kSignatureSize) != 0) {
    // What stands where the signature should is shown up to its first zero byte, which may
    // lie past the signature's 16 bytes, but never past the header read.
    const AnsiString found(reinterpret_cast<const char*>(header_.data()),
                           strnlen(reinterpret_cast<const char*>(header_.data()), DatabaseHeaderSize));
    throw EABSException(10470, "Invalid file format. Found signature: '%s', expected: '%s'", {found, kSignature});
  }
  PageSize = GetWord(&header_[26]);
  PageDataSize = static_cast<Word>(PageSize > ABSPageHeaderSize ? PageSize - ABSPageHeaderSize : 0);
  cryptoPos_ = headerPos_ + GetWord(&header_[16]);
  lockBlockPos_ = cryptoPos_ + CryptoBlockSize;
  if (file_.GetSize() < lockBlockPos_ + LockBlockSize + 4) throw EABSException(20237, "Invalid database format");
  ReadCryptoBlock();
  if (IsEncrypted()) {
    password_.CipherId = crypto_[2];
    DecryptWithPassword(password_.CipherId, &crypto_[4], kCheckBytes, password_.Password);
    if (ComputeCRC32(0, &crypto_[4], kCheckBytes) != static_cast<Cardinal>(GetInt(&crypto_[260])))
      throw EABSException(30445, "Cannot open database - incorrect password");
  }
  if (cryptoPos_ + GetWord(&crypto_[0]) != lockBlockPos_) throw EABSException(20237, "Invalid database format");
  ReadLockBlockSize();
  objectIdPos_ = lockBlockPos_ + GetWord(&lockBlock_[0]);
  pageAreaPos_ = objectIdPos_ + 4;
  CheckHeaderFits();
  PageCount = GetHeaderPageCount();
  freeSpace_ = std::make_unique<TABSDatabaseFreeSpaceManager>(this);
  ParkInDesignTime();
}

void TABSDiskPageManager::FlushFileBuffers() {
  const TFileUse use(*this);
  file_.FlushFileBuffers();
}

void TABSDiskPageManager::ParkInDesignTime() {
  // A file being built stays open: its creator's handle is what tells it from one that a
  // killed creator left.
  if (!DesignTimeMode || !file_.IsOpened() || file_.IsUnpublished()) return;
  file_.CloseFile();
  parked_ = true;
}

void TABSDiskPageManager::PublishDatabaseFile() { file_.Publish(); }

void TABSDiskPageManager::CloseDatabaseFile() {
  // The journal kept empty between commits goes with the last use of the file here, unless
  // another process holds the header (its commit may be using the journal right now).
  if (journal_.KeepsJournal() && file_.IsOpened() && !parked_) {
    try {
      if (LockHeader()) {
        journal_.Retire();
        UnlockHeader();
      }
    } catch (...) {
      // An empty journal left behind is harmless.
    }
  }
  freeSpace_.reset();
  reserved_.clear();
  reservedNext_ = 0;
  runPages_ = 0;
  runTaken_ = 0;
  journalChecked_ = false;
  parked_ = false;
  if (file_.IsUnpublished()) {
    file_.DiscardUnpublished();
    return;
  }
  if (!file_.IsOpened()) return;
  try {
    file_.CloseFile();
  } catch (const EABSException&) {
    // The handle is gone either way: a page manager that kept counting it open could never
    // create or open a file again.
    file_.ForgetHandle();
  }
}

Int64 TABSDiskPageManager::PageOffset(Integer pageNo) const {
  if (pageNo == -1) throw EABSException(10471, "Invalid PageNo = %d", {pageNo});
  return pageAreaPos_ + Int64{pageNo} * PageSize;
}

void TABSDiskPageManager::ReadPagePart(void* buffer, Integer pageNo, Integer count, Integer offset) {
  const TFileUse use(*this);
  if (offset + count > PageSize)
    throw EABSException(10476, "Error - invalid page offset = %d, page size = %d", {offset + count, Integer{PageSize}});
  // A page the fold holds is not in the file yet: its image here is the page (internal
  // files read straight from the file, such as a new table's lock file, are read so).
  if (const TABSPage* held = FoldedPage(pageNo)) {
    std::memcpy(buffer, held->GetBuffer() + offset, static_cast<std::size_t>(count));
    return;
  }
  file_.ReadBufferOrRaise(buffer, 10474, PageOffset(pageNo) + offset, count);
}

void TABSDiskPageManager::WritePagePart(const void* buffer, Integer pageNo, Integer count, Integer offset) {
  const TFileUse use(*this);
  PrepareChange();
  if (offset + count > PageSize)
    throw EABSException(10477, "Error - invalid page offset = %d, page size = %d", {offset + count, Integer{PageSize}});
  if (TABSPage* held = FoldedPage(pageNo)) {
    std::memcpy(held->GetBuffer() + offset, buffer, static_cast<std::size_t>(count));
    return;
  }
  file_.WriteBuffer(buffer, 10475, PageOffset(pageNo) + offset, count);
}

Integer TABSDiskPageManager::ReadPageChangeCounter(Integer pageNo) {
  const TFileUse use(*this);
  if (!MultiUser) return PageCounterFreed;
  try {
    Byte b[4];
    file_.ReadBufferOrRaise(b, 20197, PageOffset(pageNo) + 4, 4);
    return GetInt(b);
  } catch (const EABSException&) {
    return PageCounterFreed;
  }
}

void TABSDiskPageManager::WritePageChangeCounter(Integer pageNo, Integer value) {
  const TFileUse use(*this);
  PrepareChange();
  Byte b[4];
  PutInt(b, value);
  file_.WriteBuffer(b, 20198, PageOffset(pageNo) + 4, 4);
}

bool TABSDiskPageManager::LockTablesByte() {
  const TFileUse use(*this);
  return file_.LockByte(1, lockBlockPos_ + 3);
}
bool TABSDiskPageManager::UnlockTablesByte() {
  const TFileUse use(*this);
  return file_.UnlockByte(1, lockBlockPos_ + 3);
}

bool TABSDiskPageManager::LockHeader() {
  const TFileUse use(*this);
  if (headerLockCount_ == 0) {
    if (!file_.LockByte(1, lockBlockPos_ + 4)) return false;
    // Only a writer of another process can leave a journal behind while the file is open
    // here: a single-user file is looked at once.
    if (MultiUser || !journalChecked_) {
      try {
        // Opening also removes an empty journal that a writer left.
        TABSRollbackJournal::Recover(file_, !journalChecked_);
      } catch (...) {
        file_.UnlockByte(1, lockBlockPos_ + 4);
        throw;
      }
      journalChecked_ = true;
    }
  }
  ++headerLockCount_;
  return true;
}

bool TABSDiskPageManager::UnlockHeader() {
  const TFileUse use(*this);
  if (headerLockCount_ < 1) return true;
  if (--headerLockCount_ == 0) return file_.UnlockByte(1, lockBlockPos_ + 4);
  return true;
}

bool TABSDiskPageManager::LockHeaderWithRetry() {
  return RetryLock(LockRetryAttempts, LockRetryDelayMs, [this] { return LockHeader(); });
}

bool TABSDiskPageManager::LockObjectIdArea() {
  const TFileUse use(*this);
  return file_.LockByte(1, objectIdPos_);
}
bool TABSDiskPageManager::UnlockObjectIdArea() {
  const TFileUse use(*this);
  return file_.UnlockByte(1, objectIdPos_);
}
bool TABSDiskPageManager::LockPageByte(Integer pageNo, Integer offset) {
  const TFileUse use(*this);
  return file_.LockByte(1, PageOffset(pageNo) + offset);
}
bool TABSDiskPageManager::UnlockPageByte(Integer pageNo, Integer offset) {
  const TFileUse use(*this);
  return file_.UnlockByte(1, PageOffset(pageNo) + offset);
}
bool TABSDiskPageManager::LockPageRegion(Integer pageNo, Integer offset, Integer count) {
  const TFileUse use(*this);
  return file_.LockByte(count, PageOffset(pageNo) + offset);
}
bool TABSDiskPageManager::UnlockPageRegion(Integer pageNo, Integer offset, Integer count) {
  const TFileUse use(*this);
  return file_.UnlockByte(count, PageOffset(pageNo) + offset);
}
bool TABSDiskPageManager::IsPageByteLocked(Integer pageNo, Integer offset) {
  const TFileUse use(*this);
  return file_.IsByteLocked(PageOffset(pageNo) + offset);
}
bool TABSDiskPageManager::IsPageRegionLocked(Integer pageNo, Integer offset, Integer count) {
  const TFileUse use(*this);
  return file_.IsRegionLocked(count, PageOffset(pageNo) + offset);
}

void TABSDiskPageManager::GrowFile(Integer n) {
  const TFileUse use(*this);
  if (n < 1) return;
  PrepareChange();
  // Sized from the page count, not from the file: a file grown by a writer that died before
  // storing its header must not push the new pages past their offsets.
  SetHeaderPageCount(GetHeaderPageCount() + n);
  file_.SetSize(PageOffset(GetHeaderPageCount()));
}

void TABSDiskPageManager::ShrinkFile(Integer n) {
  const TFileUse use(*this);
  if (n < 1 || n > GetHeaderPageCount()) return;
  PrepareChange();
  const Integer oldCount = GetHeaderPageCount();
  // The smaller count reaches the disk before the pages go: a writer that dies in between
  // leaves a file longer than its header says, which opens (a shorter one would not).
  // Inside a commit the journal keeps both the old header and the cut bytes.
  SetHeaderPageCount(oldCount - n);
  try {
    WriteHeader(true);
    if (!journal_.IsActive()) file_.FlushFileBuffers();
  } catch (...) {
    SetHeaderPageCount(oldCount);
    throw;
  }
  file_.SetSize(PageOffset(GetHeaderPageCount()));
}

void TABSDiskPageManager::TruncateFreeTail() {
  const TFileUse use(*this);
  if (!freeSpace_) throw EABSException(30399, kNotOpened);
  freeSpace_->TruncateFreeTail();
  if (!journal_.IsActive()) file_.FlushFileBuffers();
}

Integer TABSDiskPageManager::NextObjectID() {
  const TFileUse use(*this);
  if (!file_.IsOpened()) throw EABSException(30399, kNotOpened);
  if (!RetryLock(LockRetryAttempts, LockRetryDelayMs, [this] { return LockObjectIdArea(); }))
    throw EABSException(30401, "Cannot get NextObjectID. File area is Locked.");
  Integer result;
  try {
    Byte b[4];
    file_.ReadBufferOrRaise(b, 30400, objectIdPos_, 4);
    result = GetInt(b) + 1;
    if (file_.GetAccessMode() == 1) {
      PrepareChange();
      PutInt(b, result);
      file_.WriteBuffer(b, 30404, objectIdPos_, 4);
    } else {
      // Nothing can be stored: a random start above the stored id, then a counter of our
      // own, so the ids of this reader never repeat.
      // The distance comes from the system's entropy, not the program's random sequence: that
      // sequence starts alike in every process, so every reader would begin at the same id.
      if (readOnlyObjectId_ < result) {
        std::random_device entropy;
        readOnlyObjectId_ = result + static_cast<Integer>(entropy() % kReadOnlyIdSpread);
      } else {
        ++readOnlyObjectId_;
      }
      result = readOnlyObjectId_;
    }
  } catch (...) {
    UnlockObjectIdArea();
    throw;
  }
  UnlockObjectIdArea();
  return result;
}

void TABSDiskPageManager::InitObjectIdArea() {
  const TFileUse use(*this);
  if (!RetryLock(LockRetryAttempts, LockRetryDelayMs, [this] { return LockObjectIdArea(); })) return;
  try {
    if (file_.GetAccessMode() == 1) {
      PrepareChange();
      const Byte zero[4] = {};
      file_.WriteBuffer(zero, 30406, objectIdPos_, 4);
    }
  } catch (...) {
    UnlockObjectIdArea();
    throw;
  }
  UnlockObjectIdArea();
}

Integer TABSDiskPageManager::GetPageCount() {
  // Single-user, nobody else changes the header: the copy in memory is current.
  if (!MultiUser && IsOpened()) return GetHeaderPageCount();
  const TFileUse use(*this);
  // Another process's commit holds the header for a moment: wait for it like every reader.
  // Tried once, page reads and index walks (which ask the count) would fail with 20236
  // whenever another process happened to be committing.
  if (!LockHeaderWithRetry()) throw EABSException(20236, "Database is locked");
  try {
    ReadHeader();
  } catch (...) {
    UnlockHeader();
    throw;
  }
  UnlockHeader();
  return GetHeaderPageCount();
}

void TABSDiskPageManager::AllocatePage(TABSPage* page) {
  const TFileUse use(*this);
  if (runPages_ > 0 && freeSpace_) {
    if (reservedNext_ == reserved_.size()) {
      // A file that grows meanwhile grows at least by what the change took so far: each
      // growth costs a flush (the header must not count pages the disk may not hold), and
      // so there are few of them however large the change; what is left at the end is cut.
      reserved_ = freeSpace_->AllocateRun(runPages_, runTaken_);
      runTaken_ += static_cast<Integer>(reserved_.size());
      reservedNext_ = 0;
      runPages_ = std::min(runPages_ * 2, kMostRunPages);
    }
    page->PageNo = reserved_[reservedNext_++];
  } else {
    page->PageNo = freeSpace_->Allocate();
  }
  if (!page->GetBuffer()) page->AllocBuffer();
}

void TABSDiskPageManager::BeginPageRuns() {
  // Short at first: a change of a few pages gives back little.
  runPages_ = 8;
  runTaken_ = 0;
  reserved_.clear();
  reservedNext_ = 0;
}

void TABSDiskPageManager::EndPageRuns() {
  runPages_ = 0;
  std::vector<Integer> unused(reserved_.begin() + static_cast<std::ptrdiff_t>(reservedNext_), reserved_.end());
  reserved_.clear();
  reservedNext_ = 0;
  // Runs that took pages may have grown the file past what the change used.
  if (std::exchange(runTaken_, 0) == 0 || !freeSpace_) return;
  const TFileUse use(*this);
  try {
    freeSpace_->FreeUnreferenced(unused);
  } catch (...) {
    // Nothing refers to the pages: kept used, they are lost space until a repair.
  }
}

void TABSDiskPageManager::FreePage(Integer pageNo) {
  const TFileUse use(*this);
  // The maps refuse a page the file does not hold before its mark is written.
  freeSpace_->Free(pageNo, [&] { WritePageChangeCounter(pageNo, PageCounterFreed); });
}

namespace {
// The most pages whose freed marks are read and written as one range.
constexpr Integer kFreedRunPages = 64;

// Calls visit(first, count) for each run of consecutive numbers among pages.
template <class Visit>
void ForEachRun(std::vector<Integer> pages, Visit visit) {
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  for (std::size_t i = 0; i < pages.size();) {
    std::size_t j = i + 1;
    while (j < pages.size() && pages[j] == pages[j - 1] + 1 && j - i < kFreedRunPages) ++j;
    visit(pages[i], static_cast<Integer>(j - i));
    i = j;
  }
}
}  // namespace

bool TABSDiskPageManager::ReadCounterSpan(Integer first, Integer count) {
  const Integer size = (count - 1) * Integer{PageSize} + 4;
  counterSpan_.resize(static_cast<std::size_t>(size));
  Integer n = 0;
  return file_.ReadBuffer(counterSpan_.data(), PageOffset(first) + 4, size, &n) && n == size;
}

// A commit that drops a table frees its pages, mostly side by side: one read (and one write)
// of a run's bytes from its first change counter to its last costs less than a call for
// each page, and the bytes between go back as they were read.
void TABSDiskPageManager::SaveFreedCounters(const std::vector<Integer>& pageNos) {
  if (!journal_.IsActive()) return;
  ForEachRun(pageNos, [&](Integer first, Integer count) {
    if (count > 1 && ReadCounterSpan(first, count)) {
      for (Integer i = 0; i < count; ++i)
        journal_.SaveCopy(PageOffset(first + i) + 4, &counterSpan_[static_cast<std::size_t>(i) * PageSize], 4);
    } else {
      for (Integer i = 0; i < count; ++i) journal_.Save(file_, PageOffset(first + i) + 4, 4);
    }
  });
}

void TABSDiskPageManager::WriteFreedMarks(const std::vector<Integer>& pageNos) {
  ForEachRun(pageNos, [&](Integer first, Integer count) {
    if (count > 1 && ReadCounterSpan(first, count)) {
      PrepareChange();
      for (Integer i = 0; i < count; ++i) PutInt(&counterSpan_[static_cast<std::size_t>(i) * PageSize], PageCounterFreed);
      file_.WriteBuffer(counterSpan_.data(), 20198, PageOffset(first) + 4, static_cast<Integer>(counterSpan_.size()));
    } else {
      for (Integer i = 0; i < count; ++i) WritePageChangeCounter(first + i, PageCounterFreed);
    }
  });
}

void TABSDiskPageManager::FreePages(const std::vector<Integer>& pageNos) {
  if (!IsCommitting()) {
    TABSPageManager::FreePages(pageNos);
    return;
  }
  const TFileUse use(*this);
  freeSpace_->FreeAll(pageNos, [&] { WriteFreedMarks(pageNos); });
}

void TABSDiskPageManager::FreePageOnCommit(Integer session, Integer pageNo) {
  if (freeSpace_) freeSpace_->CheckNotSystemPage(pageNo);
  TABSPageManager::FreePageOnCommit(session, pageNo);
}

TABSPage* TABSDiskPageManager::GetPage(Integer session, Integer pageNo, bool checkCurrent, Word expectedType) {
  if (freeSpace_) freeSpace_->CheckNotSystemPage(pageNo);
  return TABSPageManager::GetPage(session, pageNo, checkCurrent, expectedType);
}

bool TABSDiskPageManager::IsPageCurrentForSession(Integer session, TABSPage* page) {
  if (!MultiUser) return true;
  Integer current = -1, stamp = -1;
  return pagesCache_.GetCurrentStamp(session, current) && page->GetSessionStamp(session, stamp) && stamp == current;
}

void TABSDiskPageManager::MarkPageCurrentForSession(Integer session, TABSPage* page) {
  Integer stamp = -1;
  if (MultiUser && pagesCache_.GetCurrentStamp(session, stamp)) page->SetSessionStamp(session, stamp);
}

bool TABSDiskPageManager::ReadPage(TABSPage* page) {
  const TFileUse use(*this);
  if (!page->GetBuffer()) page->AllocBuffer();
  Integer n = 0;
  // A number outside the file or a page cut short by the file's end is a failed read, never
  // a page of stale or zero bytes. Shared, the file may have grown by another's commit since
  // the header was last read here: a number past the count known here asks the header again.
  const bool inFile = page->PageNo >= 0 && (page->PageNo < GetHeaderPageCount() ||
                                            (MultiUser && IsOpened() && page->PageNo < GetPageCount()));
  const bool ok =
      inFile && file_.ReadBuffer(page->GetBuffer(), PageOffset(page->PageNo), PageSize, &n) && n == PageSize;
  if (!ok) {
    page->SetChangeCounter(PageCounterFreed);
    return false;
  }
  if (IsEncrypted() && !IsMapPage(page->PageNo)) {
    DecryptWithPassword(page->GetCipherId(), page->GetData(), PageDataSize, password_.Password);
    if (!SkipPageChecks && ComputeCRC32(0, page->GetData(), PageDataSize) != page->GetCRC())
      throw EABSException(30446, "Decrypt page error. Check CRC failed. PageNo: %d", {page->PageNo});
  }
  // A page free in the maps is taken for a freed one whatever change counter the file holds
  // for it: a file held alone may have been written by a build that marked only the pages of
  // shared files (TABSDiskRecordManager::IsTableRecordPage reads the mark).
  if (!MultiUser && freeSpace_ && !freeSpace_->IsSystemPage(page->PageNo)) {
    bool used = true;
    try {
      used = freeSpace_->IsPageUsed(page->PageNo);
    } catch (const EABSException&) {
      // Maps that cannot be read say nothing: the page is taken as read.
    }
    if (!used) page->SetChangeCounter(PageCounterFreed);
  }
  page->FreshlyRead = true;
  return true;
}

void TABSDiskPageManager::WritePage(TABSPage* page) {
  const TFileUse use(*this);
  PrepareChange();
  page->SetChangeCounter(NextPageChangeCounter(page->GetChangeCounter()));
  const bool encrypt = IsEncrypted() && page->EncryptOnWrite && !IsMapPage(page->PageNo);
  if (encrypt) {
    page->SetCipherId(password_.CipherId);
    page->SetCRC(ComputeCRC32(0, page->GetData(), PageDataSize));
    // Plain data never reaches the disk: a cipher that fails stops the write.
    if (!EncryptWithPassword(password_.CipherId, page->GetData(), PageDataSize, password_.Password))
      throw EABSException(10469, "Cannot encrypt page. PageNo: %d", {page->PageNo});
  }
  try {
    file_.WriteBuffer(page->GetBuffer(), 10469, PageOffset(page->PageNo), PageSize);
  } catch (...) {
    if (encrypt) DecryptWithPassword(password_.CipherId, page->GetData(), PageDataSize, password_.Password);
    throw;
  }
  if (encrypt) DecryptWithPassword(password_.CipherId, page->GetData(), PageDataSize, password_.Password);
}

void TABSDiskPageManager::WritePageRun(TABSPage* const* pages, Integer count) {
  if (count == 1 || IsEncrypted()) {
    TABSPageManager::WritePageRun(pages, count);
    return;
  }
  const TFileUse use(*this);
  PrepareChange();
  const Int64 start = PageOffset(pages[0]->PageNo);
  runImage_.resize(static_cast<std::size_t>(count) * PageSize);
  for (Integer i = 0; i < count; ++i) {
    TABSPage* page = pages[i];
    page->SetChangeCounter(NextPageChangeCounter(page->GetChangeCounter()));
    std::memcpy(&runImage_[static_cast<std::size_t>(i) * PageSize], page->GetBuffer(), PageSize);
    // Each page's old bytes are journalled under its own offset, as single writes do.
    journal_.Protect(file_, PageOffset(page->PageNo), PageSize);
  }
  file_.WriteBuffer(runImage_.data(), 10469, start, count * PageSize);
}

void TABSDiskPageManager::CheckPagesUnchangedSinceRead(Integer session) {
  // The sessions of one process share a single-user file without table locks: a page that
  // another session committed since this one read it would be written over with the image
  // this one changed, and the other's committed change lost without a word.
  for (const auto& [pageNo, base] : GetChangedPageBases(session)) {
    Integer now;
    if (const TABSPage* cached = SharedCache.Find(pageNo)) {
      now = cached->GetChangeCounter();
    } else {
      Byte b[4];
      file_.ReadBufferOrRaise(b, 20197, PageOffset(pageNo) + 4, 4);
      now = GetInt(b);
    }
    if (now != base) throw EABSException(20233, "Cannot commit changes. Locks of modified tables failed");
  }
}

void TABSDiskPageManager::CommitSessionPages(Integer session) {
  const TFileUse use(*this);
  // A session that only freed pages still commits: the maps must learn of the frees.
  if (!HasSessionChanges(session) || HoldsCommits(session)) return;
  // A commit refused by its checks changes nothing and keeps the session's pages.
  CheckCommittable(session);
  if (!MultiUser) CheckPagesUnchangedSinceRead(session);
  if (!LockHeaderWithRetry()) throw EABSException(20213, "Database is locked");
  const TCommitUndo undo = PrepareCommitUndo(session);
  try {
    ReadHeader();
    // Every range the commit overwrites is journalled first (one flush for the header, the
    // session's pages and what its frees change; anything else is journalled as it comes).
    // A file nobody sees yet needs none: a creation that fails removes it.
    if (!file_.IsUnpublished()) {
      journal_.Begin(file_);
      journal_.Save(file_, headerPos_, DatabaseHeaderSize);
      // Pages the session added were free: what they held matters to nobody.
      for (Integer no : undo.NewPages) journal_.Skip(PageOffset(no));
      // A page the commit frees is not written but for its change counter (saved below): a
      // dropped table's pages changed on their way out need no old image.
      std::vector<Integer> freed = undo.Freed;
      std::sort(freed.begin(), freed.end());
      for (Integer no : GetSessionPageNumbers(session))
        if (!std::binary_search(freed.begin(), freed.end(), no)) journal_.Save(file_, PageOffset(no), PageSize);
      // Freeing a page writes its change counter and its map pages.
      SaveFreedCounters(undo.Freed);
      for (Integer no : undo.Freed) {
        if (freeSpace_)
          for (Integer map : freeSpace_->MapPagesOf(no)) journal_.Save(file_, PageOffset(map), PageSize);
      }
    }
    header_[42] = kStateCommitting;
    WriteHeader(true);
    WriteSessionPages(session);
    PutInt(&header_[38], GetChangeCounter() + 1);
    header_[42] = kStateAtRest;
    WriteHeader(false);
    journal_.End(file_);
  } catch (...) {
    // The file is as before the commit again; so must be everything kept of it here: the
    // header, the map images, the cached pages the commit wrote and the session's changes,
    // which are rolled back.
    try {
      journal_.Abandon(file_);
      ReadHeader();
    } catch (...) {
      // The journal is still beside the file: the next header lock replays it.
      journalChecked_ = false;
    }
    if (freeSpace_) freeSpace_->ForgetMapImages();
    try {
      ForgetFailedCommit(session, undo);
    } catch (...) {
      // Pages that could not be given back stay used until the file is repaired.
    }
    UnlockHeader();
    throw;
  }
  // Free pages at the end of the file are cut off only now: recovering a cut file would
  // have needed the cut space back, which a full disk may no longer have.
  if (freeSpace_) {
    try {
      freeSpace_->ShrinkIfPending();
    } catch (...) {
      // The commit is in the file; the tail is cut by a later free or truncation.
    }
  }
  UnlockHeader();
}
