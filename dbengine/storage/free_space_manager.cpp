#include "dbengine/storage/free_space_manager.h"

#include <cstring>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/storage/disk_page_manager.h"
#include "dbengine/storage/page.h"

namespace {
constexpr Integer kFirstGrowth = 6;
constexpr Byte kExtentFull = 3;
constexpr Byte kExtentHasFree = 1;

// The first byte, at a multiple of eight, of the 8-byte word of data from which on not every
// byte has all the bits of full set; size when every whole word has them.
Integer SkipFullBytes(const Byte* data, Integer size, Byte full) {
  const std::uint64_t mask = full * std::uint64_t{0x0101010101010101};
  Integer at = 0;
  for (; at + 8 <= size; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + at, 8);
    if ((word & mask) != mask) break;
  }
  return at;
}
}  // namespace

TABSDatabaseFreeSpaceManager::TABSDatabaseFreeSpaceManager(TABSDiskPageManager* pageManager)
    : pageManager_(pageManager),
      extentPages_(std::max<Integer>(pageManager->GetPagesPerExtent(), 1)),
      pfsPages_(Integer{pageManager->PageDataSize} * 8),
      eamExtents_(Integer{pageManager->PageDataSize} * 4),
      eamPages_(eamExtents_ * extentPages_),
      lastUsed_(pageManager->GetLastUsedPage()),
      pageCount_(pageManager->GetHeaderPageCount()),
      storedLastUsed_(lastUsed_),
      storedPageCount_(pageCount_) {}

TABSDatabaseFreeSpaceManager::~TABSDatabaseFreeSpaceManager() = default;

bool TABSDatabaseFreeSpaceManager::IsSystemPage(Integer p) const {
  return p % pfsPages_ == 0 || p % eamPages_ == 0 || ((p - 1) % pfsPages_ == 0 && (p - 1) % eamPages_ == 0);
}

void TABSDatabaseFreeSpaceManager::CheckPageAndStretch(Integer pageNo) const {
  if (pageNo < 0) return;
  if (IsSystemPage(pageNo)) throw EABSException(30434, "Cannot delete PFS or EAM page. PageNo=%d", {pageNo});
  const Integer below = std::max(pageNo / pfsPages_ * pfsPages_, pageNo / eamPages_ * eamPages_);
  plainFrom_ = IsSystemPage(below + 1) ? below + 2 : below + 1;
  const Int64 above =
      std::min(Int64{pageNo / pfsPages_ + 1} * pfsPages_, Int64{pageNo / eamPages_ + 1} * eamPages_);
  plainTo_ = static_cast<Integer>(std::min<Int64>(above, INT32_MAX));
}

Integer TABSDatabaseFreeSpaceManager::GrowthStep() const {
  return pageCount_ == 0 ? kFirstGrowth : std::max(pageCount_ / 10, extentPages_);
}

Integer TABSDatabaseFreeSpaceManager::Refresh() {
  // Single-user, nobody else changes the header (nor the maps, whose images are kept): the
  // copy in memory is current once read or written here. At design time another program
  // may have written the file.
  if (pageManager_->MultiUser || DesignTimeMode || !headerCurrent_) {
    pageManager_->ReadHeader();
    headerCurrent_ = true;
  }
  lastUsed_ = pageManager_->GetLastUsedPage();
  pageCount_ = pageManager_->GetHeaderPageCount();
  storedLastUsed_ = lastUsed_;
  storedPageCount_ = pageCount_;
  return pageCount_;
}

void TABSDatabaseFreeSpaceManager::Store() {
  if (lastUsed_ == storedLastUsed_ && pageCount_ == storedPageCount_) return;
  // A header that counts pages the file may not hold after a power loss would not open:
  // the larger size and the new pages' maps reach the disk before the header can. Inside a
  // commit the journal puts the old header and size back instead.
  if (pageCount_ > storedPageCount_ && !pageManager_->IsCommitting()) pageManager_->FlushFileBuffers();
  pageManager_->SetLastUsedPage(lastUsed_);
  pageManager_->SetHeaderPageCount(pageCount_);
  headerCurrent_ = false;  // until the file has it
  pageManager_->WriteHeader(true);
  headerCurrent_ = true;
  storedLastUsed_ = lastUsed_;
  storedPageCount_ = pageCount_;
}

void TABSDatabaseFreeSpaceManager::StoreAndUnlock() {
  try {
    Store();
  } catch (...) {
    // A header that cannot be written must not keep every other process out of the file.
    pageManager_->UnlockHeader();
    throw;
  }
  pageManager_->UnlockHeader();
}

// While the header lock is held nobody else changes the maps: one allocation or free reads
// each map page from the file once. A single-user file's maps change only here, so their
// images are kept from one operation to the next (until a failed commit puts older bytes
// back into the file).
class TABSDatabaseFreeSpaceManager::TMapImages {
 public:
  explicit TMapImages(TABSDatabaseFreeSpaceManager& manager)
      : manager_(manager), keep_(!manager.pageManager_->MultiUser) {
    if (!keep_) manager_.images_.clear();
    manager_.remembering_ = true;
  }
  ~TMapImages() {
    manager_.remembering_ = keep_;
    if (!keep_) manager_.images_.clear();
  }
  TMapImages(const TMapImages&) = delete;
  TMapImages& operator=(const TMapImages&) = delete;

 private:
  TABSDatabaseFreeSpaceManager& manager_;
  bool keep_;  // single-user: the images outlive the operation
};

void TABSDatabaseFreeSpaceManager::ForgetMapImages() {
  images_.clear();
  headerCurrent_ = false;
  shrinkPending_ = false;
}

TABSDatabaseFreeSpaceManager::TMapPage TABSDatabaseFreeSpaceManager::ReadMapPage(Integer pageNo, Word type,
                                                                                 Integer errorCode) {
  // An allocation reads the same few map pages again and again: a kept image is used in
  // place rather than copied into a page of its own each time.
  if (auto it = images_.find(pageNo); it != images_.end()) {
    CheckPageType(it->second->GetPageType(), type, errorCode);
    return TMapPage(it->second.get());
  }
  auto page = std::make_unique<TABSPage>(pageManager_);
  page->PageNo = pageNo;
  // A map page the file cannot give whole would be bits of nothing: allocating or freeing
  // by them could hand out a used page.
  if (!pageManager_->ReadPage(page.get()))
    throw EABSException(errorCode, "Error reading database file page. Page No: %d, type %d", {pageNo, Integer{type}});
  CheckPageType(page->GetPageType(), type, errorCode);
  if (!remembering_) return TMapPage(std::move(page));
  TABSPage* kept = page.get();
  images_[pageNo] = std::move(page);
  return TMapPage(kept);
}

void TABSDatabaseFreeSpaceManager::WriteMapPage(TABSPage* page) {
  const auto it = images_.find(page->PageNo);
  if (deferWrites_ && it != images_.end() && it->second.get() == page) {
    unwritten_.insert(page->PageNo);
    return;
  }
  if (it != images_.end() && it->second.get() == page) {
    // The image itself was changed: if the file did not take it, the file is read again.
    try {
      pageManager_->WritePage(page);
    } catch (...) {
      images_.erase(it);
      throw;
    }
    return;
  }
  if (it != images_.end()) images_.erase(it);
  pageManager_->WritePage(page);
  Remember(page);
}

void TABSDatabaseFreeSpaceManager::Remember(const TABSPage* page) {
  if (!remembering_) return;
  auto image = std::make_unique<TABSPage>(pageManager_);
  image->PageNo = page->PageNo;
  image->AllocBuffer();
  std::memcpy(image->GetBuffer(), page->GetBuffer(), pageManager_->PageSize);
  images_[page->PageNo] = std::move(image);
}

void TABSDatabaseFreeSpaceManager::CheckAddressable(Integer p) const {
  if (p < 0 || p >= pageCount_)
    throw EABSException(30430, "Page: %d cannot be addressed. TotalPageCount=%d", {p, pageCount_});
}

void TABSDatabaseFreeSpaceManager::MarkPfs(Integer p, bool used) {
  CheckAddressable(p);
  const TMapPage page = ReadMapPage(p / pfsPages_ * pfsPages_, ptPFS, 30424);
  Byte& b = page->GetData()[(p % pfsPages_) / 8];
  const Byte bit = static_cast<Byte>(1 << ((p % pfsPages_) % 8));
  if (used && (b & bit)) throw EABSException(30425, "Page: %d already used", {p});
  if (!used && !(b & bit)) throw EABSException(30427, "Page: %d already free", {p});
  b ^= bit;
  WriteMapPage(page.get());
}

bool TABSDatabaseFreeSpaceManager::IsPageUsed(Integer p) {
  const Integer pfs = p / pfsPages_ * pfsPages_;
  if (lastUsed_ < pfs) return false;
  // A single-user file's maps change only here: the image read now serves every later
  // question (a read of any page of the file asks, TABSDiskPageManager::ReadPage).
  if (!pageManager_->MultiUser) remembering_ = true;
  const TMapPage page = ReadMapPage(pfs, ptPFS, 30430);
  return (page->GetData()[(p % pfsPages_) / 8] >> ((p % pfsPages_) % 8)) & 1;
}

Integer TABSDatabaseFreeSpaceManager::EamPageNo(Integer index) const {
  const Integer p = index * eamPages_;
  return p % pfsPages_ == 0 ? p + 1 : p;
}

void TABSDatabaseFreeSpaceManager::MarkEam(Integer p) {
  if (p < 0 || p >= pageCount_)
    throw EABSException(30431, "Page: %d cannot be addressed. TotalPageCount=%d", {p, pageCount_});
  const TMapPage page = ReadMapPage(EamPageNo(p / eamPages_), ptEAM, 30428);
  const Integer x = p / extentPages_;
  Integer usedCount = 0, freeCount = 0;
  // One read of the extent's PFS page answers for every page of the extent on it.
  const Integer first = x * extentPages_, pfs = first / pfsPages_ * pfsPages_;
  const TMapPage bits = lastUsed_ < pfs ? TMapPage() : ReadMapPage(pfs, ptPFS, 30430);
  for (Integer q = first; q < first + extentPages_ && (usedCount == 0 || freeCount == 0); ++q) {
    const Integer i = q - pfs;
    const bool used = i < pfsPages_ ? bits && ((bits->GetData()[i / 8] >> (i % 8)) & 1) : IsPageUsed(q);
    ++(used ? usedCount : freeCount);
  }
  const Byte entry = usedCount > 0 && freeCount == 0 ? kExtentFull : usedCount + freeCount == 0 ? 0 : kExtentHasFree;
  const Integer i = x % eamExtents_;
  Byte& b = page->GetData()[i / 4];
  const Integer shift = 2 * (i % 4);
  const Byte updated = static_cast<Byte>((b & ~(3 << shift)) | (entry << shift));
  if (updated == b) return;
  b = updated;
  WriteMapPage(page.get());
}

void TABSDatabaseFreeSpaceManager::MarkPage(Integer p, bool used) {
  MarkPfs(p, used);
  MarkEam(p);
}

Integer TABSDatabaseFreeSpaceManager::SearchEam(Integer eamPageNo) {
  Integer x = -1;
  {
    const TMapPage page = ReadMapPage(eamPageNo, ptEAM, 30423);
    const Integer index = eamPageNo / eamPages_;
    const Byte* data = page->GetData();
    // Runs of full extents (each byte's odd bits set) are passed over eight bytes at a time:
    // a table that grows page by page asks after every page it adds.
    Integer byte = SkipFullBytes(data, pageManager_->PageDataSize, 0xAA);
    for (; byte < pageManager_->PageDataSize && x < 0; ++byte) {
      if (data[byte] == 0xFF) continue;
      for (Integer e = 0; e < 4; ++e)
        if (!((data[byte] >> (2 * e)) & 2)) {
          x = index * eamExtents_ + 4 * byte + e;
          break;
        }
    }
  }
  if (x < 0) return -1;
  const Integer k0 = x * extentPages_ / pfsPages_;
  Integer k1 = ((x + 1) * extentPages_ - 1) / pfsPages_;
  if (k0 * pfsPages_ >= pageCount_) return -1;
  while (k1 * pfsPages_ >= pageCount_) --k1;
  if (k1 < k0) return -1;
  Integer hit = -1;
  for (Integer k = k0; k <= k1; ++k) {
    const TMapPage page = ReadMapPage(k * pfsPages_, ptPFS, 30423);
    const Byte* data = page->GetData();
    for (Integer byte = SkipFullBytes(data, pageManager_->PageDataSize, 0xFF); byte < pageManager_->PageDataSize;
         ++byte) {
      if (data[byte] == 0xFF) continue;
      Integer bit = 0;
      while ((data[byte] >> bit) & 1) ++bit;
      hit = k * pfsPages_ + 8 * byte + bit;
      break;
    }
  }
  return hit >= 0 && hit < pageCount_ ? hit : -1;
}

Integer TABSDatabaseFreeSpaceManager::FindFreePage() {
  if (lastUsed_ == -1) return -1;
  const Integer last = std::max(pageCount_ - 1, 0) / eamPages_;
  Integer found = SearchEam(EamPageNo(last));
  for (Integer j = 0; found < 0 && j < last; ++j) found = SearchEam(EamPageNo(j));
  if (found >= 0) MarkPage(found, true);
  return found;
}

Integer TABSDatabaseFreeSpaceManager::GrowAndAllocate(Integer wanted) {
  const bool empty = lastUsed_ == -1;
  const Integer lastPfs = empty ? -1 : std::max(pageCount_ - 1, 0) / pfsPages_;
  const Integer lastEam = empty ? -1 : std::max(pageCount_ - 1, 0) / eamPages_;
  // A writer killed between writing the maps and the header leaves pages marked used past
  // the header's last used page: below N they are skipped (lost until freed), past N the
  // growth clears them, so no page is handed out twice.
  Integer c = lastUsed_ + 1;
  while (IsSystemPage(c) || (c < pageCount_ && IsPageUsed(c))) ++c;
  Integer step = std::max(GrowthStep(), wanted);
  if (c >= pageCount_ + step) step = c - pageCount_ + 1;
  while (IsSystemPage(pageCount_ + step - 1)) ++step;
  const Integer oldCount = pageCount_;
  pageManager_->GrowFile(step);
  pageCount_ = pageManager_->GetHeaderPageCount();
  if (lastPfs >= 0) ClearStaleBits(lastPfs * pfsPages_, oldCount);
  std::vector<Integer> newPfs, newEam;
  const auto create = [this](Integer pageNo, Word type) {
    TABSPage page(pageManager_);
    page.PageNo = pageNo;
    page.AllocBuffer();
    page.SetPageType(type);
    page.GetData()[0] = 1;
    WriteMapPage(&page);
  };
  for (Integer k = lastPfs + 1; k <= std::max(pageCount_ - 1, 0) / pfsPages_; ++k) {
    create(k * pfsPages_, ptPFS);
    newPfs.push_back(k * pfsPages_);
  }
  for (Integer j = lastEam + 1; j <= std::max(pageCount_ - 1, 0) / eamPages_; ++j) {
    create(EamPageNo(j), ptEAM);
    newEam.push_back(EamPageNo(j));
  }
  lastUsed_ = c;
  for (Integer p : newEam)
    if (!IsPageUsed(p)) MarkPfs(p, true);
  for (Integer p : newPfs) MarkEam(p);
  MarkPage(lastUsed_, true);
  return lastUsed_;
}

void TABSDatabaseFreeSpaceManager::ClearStaleBits(Integer pfsPageNo, Integer from) {
  const TMapPage page = ReadMapPage(pfsPageNo, ptPFS, 30424);
  const Integer to = std::min(pageCount_, pfsPageNo + pfsPages_);
  bool changed = false;
  for (Integer p = from; p < to; ++p) {
    Byte& b = page->GetData()[(p - pfsPageNo) / 8];
    const Byte bit = static_cast<Byte>(1 << ((p - pfsPageNo) % 8));
    if (!IsSystemPage(p) && (b & bit)) {
      b &= static_cast<Byte>(~bit);
      changed = true;
    }
  }
  if (!changed) return;
  WriteMapPage(page.get());
  for (Integer p = from; p < to; p = (p / extentPages_ + 1) * extentPages_) MarkEam(p);
}

Integer TABSDatabaseFreeSpaceManager::FindLastUsedPage() {
  if (lastUsed_ == -1) return -1;
  for (Integer k = std::max(pageCount_ - 1, 0) / pfsPages_; k >= 0; --k) {
    const TMapPage page = ReadMapPage(k * pfsPages_, ptPFS, 30432);
    const Byte* data = page->GetData();
    for (Integer byte = pageManager_->PageDataSize - 1; byte >= 0; --byte) {
      // Every free takes this walk from the end of the map, past the pages the file has not
      // grown to: runs of free pages are passed eight bytes at a time.
      for (std::uint64_t word = 0; byte >= 7; byte -= 8) {
        std::memcpy(&word, data + byte - 7, sizeof word);
        if (word != 0) break;
      }
      if (byte < 0) break;
      if (data[byte] == 0) continue;
      for (Integer bit = 7; bit >= 0; --bit) {
        const Integer p = k * pfsPages_ + 8 * byte + bit;
        if (((data[byte] >> bit) & 1) && !IsSystemPage(p)) return p;
      }
    }
  }
  return -1;
}

void TABSDatabaseFreeSpaceManager::ShrinkIfFree() {
  const Integer tail = pageCount_ - lastUsed_ - 1;
  const Integer step = GrowthStep();
  if (tail < step) return;
  // Replaying the journal of a commit that failed would have to grow a cut file again, on
  // a disk that may have no room left: a commit cuts nothing.
  if (pageManager_->IsCommitting()) {
    shrinkPending_ = true;
    return;
  }
  // The header the cut writes first must not name a last used page past its smaller count.
  pageManager_->SetLastUsedPage(lastUsed_);
  pageManager_->ShrinkFile(tail / step * step);
  pageCount_ = pageManager_->GetHeaderPageCount();
}

void TABSDatabaseFreeSpaceManager::UnderHeaderLock(Integer lockedCode, const std::function<void()>& change) {
  if (!pageManager_->LockHeaderWithRetry()) throw EABSException(lockedCode, "Database is locked");
  const TMapImages images(*this);
  try {
    Refresh();
    change();
  } catch (...) {
    try {
      StoreAndUnlock();
    } catch (...) {
      // The first failure is the one to report.
    }
    throw;
  }
  StoreAndUnlock();
}

Integer TABSDatabaseFreeSpaceManager::Allocate() {
  Integer page = -1;
  UnderHeaderLock(20231, [&] {
    page = FindFreePage();
    if (page < 0) page = GrowAndAllocate();
    if (lastUsed_ < page) lastUsed_ = page;
  });
  return page;
}

void TABSDatabaseFreeSpaceManager::Free(Integer pageNo, const std::function<void()>& markFreed) {
  UnderHeaderLock(20232, [&] {
    // A freed mark written past the end would grow the file to reach it.
    CheckAddressable(pageNo);
    if (markFreed) markFreed();
    MarkPage(pageNo, false);
    lastUsed_ = FindLastUsedPage();
    ShrinkIfFree();
  });
}

void TABSDatabaseFreeSpaceManager::WithDeferredWrites(const std::function<void()>& change) {
  // The images changed here are the file's only once written: a failure on the way leaves
  // them to be read from the file again.
  deferWrites_ = true;
  unwritten_.clear();
  try {
    change();
    deferWrites_ = false;
    for (const Integer no : unwritten_) pageManager_->WritePage(images_.at(no).get());
    unwritten_.clear();
  } catch (...) {
    deferWrites_ = false;
    unwritten_.clear();
    images_.clear();
    headerCurrent_ = false;
    throw;
  }
}

std::vector<Integer> TABSDatabaseFreeSpaceManager::AllocateRun(Integer count, Integer growAtLeast) {
  std::vector<Integer> pages;
  pages.reserve(static_cast<std::size_t>(std::max(count, 0)));
  UnderHeaderLock(20231, [&] {
    WithDeferredWrites([&] {
      while (static_cast<Integer>(pages.size()) < count) {
        Integer page = FindFreePage();
        if (page < 0) page = GrowAndAllocate(std::max(count - static_cast<Integer>(pages.size()), growAtLeast));
        if (lastUsed_ < page) lastUsed_ = page;
        pages.push_back(page);
      }
    });
  });
  std::sort(pages.begin(), pages.end());
  return pages;
}

void TABSDatabaseFreeSpaceManager::FreeAll(const std::vector<Integer>& pageNos, const std::function<void()>& markFreed) {
  if (pageNos.empty()) return;
  UnderHeaderLock(20232, [&] {
    for (const Integer pageNo : pageNos) CheckAddressable(pageNo);
    if (markFreed) markFreed();
    WithDeferredWrites([&] {
      bool first = true;
      for (const Integer pageNo : pageNos) {
        MarkPage(pageNo, false);
        // After the first free the last used page is the maps' own; only freeing that page
        // moves it.
        if (first || pageNo >= lastUsed_) lastUsed_ = FindLastUsedPage();
        first = false;
        ShrinkIfFree();
      }
    });
  });
}

void TABSDatabaseFreeSpaceManager::FreeUnreferenced(const std::vector<Integer>& pageNos) {
  UnderHeaderLock(20232, [&] {
    WithDeferredWrites([&] {
      for (const Integer pageNo : pageNos) MarkPage(pageNo, false);
      if (!pageNos.empty()) lastUsed_ = FindLastUsedPage();
    });
    // Cut only once the maps are written: a map page past the cut must not be written after.
    ShrinkIfFree();
  });
}

void TABSDatabaseFreeSpaceManager::ShrinkIfPending() {
  if (!shrinkPending_) return;
  shrinkPending_ = false;
  UnderHeaderLock(20232, [&] { ShrinkIfFree(); });
}

void TABSDatabaseFreeSpaceManager::TruncateFreeTail() {
  UnderHeaderLock(20232, [&] {
    // A page the maps hold used past the header's last used page (a writer died before
    // storing its header) is kept all the same.
    lastUsed_ = std::max(lastUsed_, FindLastUsedPage());
    const Integer tail = pageCount_ - 1 - lastUsed_;
    if (tail > 0) {
      pageManager_->SetLastUsedPage(lastUsed_);
      pageManager_->ShrinkFile(tail);
      pageCount_ = pageManager_->GetHeaderPageCount();
      storedLastUsed_ = lastUsed_;
      storedPageCount_ = pageCount_;
    }
  });
}
