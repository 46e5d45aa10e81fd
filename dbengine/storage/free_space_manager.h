// TABSDatabaseFreeSpaceManager: which page of a database file is handed out next. Two kinds
// of map pages inside the page area record it: PFS pages hold one bit per page (1 = used),
// EAM pages two bits per extent of E pages (3 = every page used; bit 1 clear = the extent
// may have a free page). Every operation runs under the file's header lock and, in a
// multi-user file, reads the header and the maps from the file, never from a cache, so all
// processes see one allocation state; a single-user file keeps both in memory.
//
// With D = page data size: a PFS page covers P = 8D pages and sits at k x P; an EAM page
// covers X = 4D extents (M = X x E pages) and sits at j x M, or j x M + 1 when that is a
// PFS position. Page p's PFS bit is bit (p mod P) mod 8 of data byte (p mod P) div 8;
// extent x's EAM entry is bits 2(i mod 4)..2(i mod 4)+1 of data byte i div 4, i = x mod X.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/classes/object.h"
#include "platform/rtl/types.h"

class TABSDiskPageManager;
class TABSPage;

class TABSDatabaseFreeSpaceManager : public TObject {
 public:
  // Takes E, L and N from the page manager's in-memory header.
  explicit TABSDatabaseFreeSpaceManager(TABSDiskPageManager* pageManager);
  ~TABSDatabaseFreeSpaceManager() override;

  // A free page, marked used; the file grows when none is left. 20231 while locked.
  Integer Allocate();
  // count free pages, marked used, ascending: under one header lock, each map page written
  // once and the header once, the file grown at most once (by at least what the run still
  // needs, and at least growAtLeast pages). 20231 while locked. A failure forgets the map
  // images; pages it marked on the way may stay used (lost space, never a page handed out
  // twice).
  std::vector<Integer> AllocateRun(Integer count, Integer growAtLeast = 0);
  // Marks the page free and cuts whole growth steps of free pages off the end of the file;
  // inside a commit the cut waits for ShrinkIfPending. 20232 while locked; 30427 for a
  // free page. markFreed runs under the header lock once the page is known to lie in the
  // file, before the maps change: a page past the end raises 30430 with nothing written.
  void Free(Integer pageNo, const std::function<void()>& markFreed = {});
  // Inside a commit: frees the pages as Free would one by one, under one header lock, and
  // writes each map page it changed once, at the end. A failure forgets the map images.
  // markFreed as for Free, once every page is known to lie in the file.
  void FreeAll(const std::vector<Integer>& pageNos, const std::function<void()>& markFreed = {});
  // Gives back pages that AllocateRun handed out and nothing refers to, as FreeAll would but
  // outside a commit: they were free before, so no journal needs their maps. Then cuts a
  // free tail of a growth step or more (also when pageNos is empty). 20232 while locked. A
  // failure forgets the map images; the pages may stay used.
  void FreeUnreferenced(const std::vector<Integer>& pageNos);
  // Makes the cut that frees during a commit left for after it. 20232 while locked.
  void ShrinkIfPending();
  // Cuts every page after the last used one off the end of the file (the maps read from
  // the file decide, not this process's idea of the header). 20232 while locked.
  void TruncateFreeTail();
  bool IsSystemPage(Integer pageNo) const;
  // The map pages that hold the page's bit and its extent's entry.
  std::array<Integer, 2> MapPagesOf(Integer pageNo) const {
    return {pageNo / pfsPages_ * pfsPages_, EamPageNo(pageNo / eamPages_)};
  }
  // 30434 for a map page.
  void CheckNotSystemPage(Integer pageNo) const {
    // Asked on every page fetch: the stretch between two map positions around the last page
    // asked about answers inline.
    if (pageNo >= plainFrom_ && pageNo < plainTo_) return;
    CheckPageAndStretch(pageNo);
  }
  // Pages the file grows by at once: 6 for an empty file, else max(N div 10, E).
  Integer GrowthStep() const;
  // Whether the page maps hold the page as used (the repair of a table's page index asks,
  // and every page read from a single-user file). A single-user file keeps the map image it
  // reads for the question.
  bool IsPageUsed(Integer pageNo);
  // The map pages and the header in the file changed behind this manager (a failed commit
  // restored them).
  void ForgetMapImages();

  bool RepairMode = false;  // set by the disk database while it repairs a file

 private:
  Integer Refresh();
  void Store();
  // Store, then let the header lock go whether or not the header could be written.
  void StoreAndUnlock();
  // Takes the header lock (lockedCode when another process keeps it), reads the header and
  // runs change, then stores the header and lets the lock go, also when change fails.
  void UnderHeaderLock(Integer lockedCode, const std::function<void()>& change);
  // A map page: the kept image itself, or a page read for this use alone. Callers change a
  // map page only to write it at once.
  class TMapPage {
   public:
    TMapPage() = default;
    explicit TMapPage(TABSPage* kept) : page_(kept) {}
    explicit TMapPage(std::unique_ptr<TABSPage> own) : owned_(std::move(own)), page_(owned_.get()) {}
    TABSPage* operator->() const { return page_; }
    TABSPage* get() const { return page_; }
    explicit operator bool() const { return page_ != nullptr; }

   private:
    std::unique_ptr<TABSPage> owned_;  // a page read for this use alone
    TABSPage* page_ = nullptr;
  };
  // The map page, from its kept image or from the file, checked for its type.
  TMapPage ReadMapPage(Integer pageNo, Word type, Integer errorCode);
  void WriteMapPage(TABSPage* page);
  class TMapImages;
  // Keeps the page's image for the rest of the allocation or free.
  void Remember(const TABSPage* page);
  // 30430 for a page outside 0 to N - 1.
  void CheckAddressable(Integer pageNo) const;
  void MarkPfs(Integer pageNo, bool used);
  void MarkEam(Integer pageNo);
  void MarkPage(Integer pageNo, bool used);
  Integer EamPageNo(Integer index) const;
  Integer FindFreePage();
  Integer SearchEam(Integer eamPageNo);
  // Grows the file by at least wanted pages (or the growth step) and takes its first free page.
  Integer GrowAndAllocate(Integer wanted = 1);
  // Runs change with the map images it changes written once each at its end (before the
  // header); a failure forgets the images and the header.
  void WithDeferredWrites(const std::function<void()>& change);
  Integer FindLastUsedPage();
  // Clears the bits of pages from `from` on in the PFS page: pages past the stored page
  // count that a writer killed before storing its header had marked used.
  void ClearStaleBits(Integer pfsPageNo, Integer from);
  void ShrinkIfFree();

  TABSDiskPageManager* pageManager_;  // owner of the file
  Integer extentPages_;               // E
  Integer pfsPages_;                  // P, pages per PFS page
  Integer eamExtents_;                // X, extents per EAM page
  Integer eamPages_;                  // M, pages per EAM page
  Integer lastUsed_;                  // L, -1 when no page is used
  Integer pageCount_;                 // N
  Integer storedLastUsed_;            // L as the file's header holds it
  Integer storedPageCount_;           // N as the file's header holds it
  std::map<Integer, std::unique_ptr<TABSPage>> images_;  // map pages as the file holds them
  void CheckPageAndStretch(Integer pageNo) const;  // CheckNotSystemPage past the stretch
  mutable Integer plainFrom_ = 0, plainTo_ = 0;  // a range of page numbers holding no map page
  bool remembering_ = false;          // images_ follows reads and writes
  bool headerCurrent_ = false;        // single-user: the in-memory header is the file's
  bool shrinkPending_ = false;        // a free inside a commit left a tail to cut
  bool deferWrites_ = false;          // WithDeferredWrites: changed images wait in unwritten_
  std::set<Integer> unwritten_;       // numbers of kept images changed but not yet written
};
