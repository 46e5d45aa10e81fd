// TABSPageManager: the abstract page store under every database. It hands out page objects
// to sessions, keeps a bounded cache of clean pages shared by all sessions, keeps each
// session's changed and new pages apart until that session commits (then writes them) or
// rolls back (then drops them). Descendants supply the medium: allocating and freeing page
// numbers, reading and writing images.
//
// The page manager takes no lock; callers serialise calls under their database's lock.
#pragma once

#include <memory>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/storage/sorted_page_list.h"
#include "platform/classes/stream.h"

// Session ids with a meaning of their own.
inline constexpr Integer SystemSessionID = -2;   // internal structures, committed at once
inline constexpr Integer InvalidSessionID = -1;  // refused by every page operation

class TABSPageManager : public TObject {
 public:
  // CacheCapacity min(available memory / 64 KB, 16384: see page_manager.cpp); no session records. Descendants set
  // PageSize, PageHeaderSize and PageDataSize.
  TABSPageManager();
  // Frees every page object. Owners call CheckNoSessionPages first: pages a session has not
  // committed are lost here.
  ~TABSPageManager() override;
  TABSPageManager(const TABSPageManager&) = delete;
  TABSPageManager& operator=(const TABSPageManager&) = delete;

  // 20097 "Cannot free non-commited pages" while any session's page list is not empty.
  void CheckNoSessionPages() const;

  virtual Integer GetPageCount() { return PageCount; }
  virtual bool IsPageCurrentForSession(Integer /*session*/, TABSPage* /*page*/) { return false; }
  virtual void MarkPageCurrentForSession(Integer /*session*/, TABSPage* /*page*/) {}
  virtual void LoadFromStream(TStream& /*stream*/) {}
  virtual void SaveToStream(TStream& /*stream*/) {}
  // Gives the page a new page number and an image (header initialised when there is one).
  virtual void AllocatePage(TABSPage* page) = 0;
  // Returns the page number to the medium's free space.
  virtual void FreePage(Integer pageNo) = 0;
  // Frees each page as FreePage would, in order; a commit hands over all its frees at once.
  virtual void FreePages(const std::vector<Integer>& pageNos) {
    for (Integer no : pageNos) FreePage(no);
  }
  // Fills the image of the page's number from the medium, allocating it when missing;
  // false when it cannot.
  virtual bool ReadPage(TABSPage* page) = 0;
  // Stores the page-size bytes of the image.
  virtual void WritePage(TABSPage* page) = 0;
  // Stores count pages whose numbers follow one another, ascending, as WritePage would each.
  // On a failure any part of them may have been stored.
  virtual void WritePageRun(TABSPage* const* pages, Integer count) {
    for (Integer i = 0; i < count; ++i) WritePage(pages[i]);
  }
  // Multi-user change detection (the disk page manager): whether the medium keeps change
  // counters, and the counter stored for a page (0x7FFFFFFF when it cannot be read).
  virtual bool TracksChangeCounters() const { return false; }
  virtual Integer ReadPageChangeCounter(Integer /*pageNo*/) { return PageCounterFreed; }

  // Frees pageNo when the session commits (once, however often it is asked); the page stays
  // readable until then.
  virtual void FreePageOnCommit(Integer session, Integer pageNo);
  // Whether the session gave the page up for its commit (FreePageOnCommit): the page is
  // still readable, but no longer holds anything of the session's.
  bool IsPageGivenUp(Integer session, Integer pageNo) const;
  // The page, its use count raised by one: the session's own copy when it holds one, else
  // the shared one, read from the medium when not cached. expectedType ptAny accepts any.
  // Raises 20186 "Invalid Session ID" for session -1; 20299 "Error reading database file
  // page. Page No: %d, type %d" when the read fails; 20153 when a page with a header has
  // another type than expected or no "ABSP" magic (unless SkipPageChecks); 20090 "Page is
  // used by other session" while another session uses it. A page that failed to read or to
  // check is dropped from the cache, so a later call reads it again.
  virtual TABSPage* GetPage(Integer session, Integer pageNo, bool checkCurrent, Word expectedType);
  // Writes the session's pages in ascending page number and moves them into the shared cache
  // (replacing any cached copy of the same number) while it has room; frees the pages the
  // session freed. 20152 "Some session pages not released" while a page the session took is
  // in use; 20085 "Invalid page" for a clean page, 20086 "Cannot write used page" for one in
  // use. Every check runs before the first write.
  virtual void CommitSessionPages(Integer session);

  // A new page of the type, in use and dirty, in the session's list. 20064 "Invalid page
  // number" when the medium gives none.
  TABSPage* AddNewPage(Integer session, Word pageType);
  // Ends one use. A page released dirty from the shared cache moves into its session's list;
  // a clean one becomes the most recently used, and the cache drops unused pages used
  // longest ago while it holds more than CacheCapacity.
  void ReleasePage(TABSPage* page) {
    // A page still in use, or a session's own page, needs no more (most releases) unless the
    // cache grew above its capacity while its pages were in use.
    if (--page->UseCount > 0) {
      if (page->PageList == &SharedCache && SharedCache.Count() > CacheCapacity) EvictUnusedPages();
      return;
    }
    page->FreshlyRead = false;
    if (page->PageList != nullptr && page->PageList != &SharedCache) return;
    ReleaseUnusedPage(page);
  }
  // Ends one use of a page found damaged: an unused, clean page leaves the cache, so that the
  // next use reads (and checks) it again.
  void DiscardPage(TABSPage* page);
  // Drops the session's changed and new pages and gives the new page numbers back. 20087
  // "Invalid index page" for a clean page, 20088 "Cannot remove used page" for one in use;
  // both checked before anything is dropped.
  void RollbackSessionPages(Integer session);

  // The checks of CommitSessionPages (20152, 20085, 20086), which change nothing.
  void CheckCommittable(Integer session) const;
  // CommitSessionPages after its checks. REQUIRES: CheckCommittable passed for the session.
  void WriteSessionPages(Integer session);
  // What a commit of the session is about to write and the pages it added: kept by a
  // commit so that, failing after its first write, it can leave the session as a rollback.
  struct TCommitUndo {
    std::vector<Integer> Written;   // pages the commit writes or frees
    std::vector<Integer> NewPages;  // pages the session added
    std::vector<Integer> Freed;     // pages the commit frees (also in Written)
  };
  TCommitUndo PrepareCommitUndo(Integer session) const;
  // After a commit that failed and whose writes the medium has taken back: drops every copy
  // of the pages it wrote (they hold bytes the medium no longer has) and the session's
  // changes, and gives the pages the session added back, as RollbackSessionPages does.
  // REQUIRES: no page of the session is in use.
  void ForgetFailedCommit(Integer session, const TCommitUndo& undo);

  // The pages the session holds changed or new (0 without a record).
  Integer GetSessionPageCount(Integer session) const;
  // Whether a commit of the session has anything to do: changed or new pages, or pages
  // to free.
  bool HasSessionChanges(Integer session) const;
  // Their numbers, ascending.
  std::vector<Integer> GetSessionPageNumbers(Integer session) const;
  // The pages the session changed that were there before it (neither added nor given up by
  // it), each with the change counter of the image it changed.
  std::vector<std::pair<Integer, Integer>> GetChangedPageBases(Integer session) const;

  // One commit for a change made of several steps that each commit on their own (a table
  // built, filled, the old one dropped and the new one renamed): between FoldSystemSession
  // and UnfoldSystemSession, the pages the calling thread changes as internal structures
  // (SystemSessionID) belong to `session`, and the commits of `session` asked by that
  // thread keep its pages (HoldsCommits) until the owner commits or rolls them back once.
  // Other threads and sessions go on as before. REQUIRES: no fold is on.
  void FoldSystemSession(Integer session);
  // Ends the fold; what the session holds stays for the caller to commit or roll back.
  void UnfoldSystemSession();
  // Whether a commit of session asked now is held by the fold.
  bool HoldsCommits(Integer session) const { return foldInto_ != InvalidSessionID && Fold(session) == foldInto_ && FoldOwner(); }
  // Whether a rollback dropped pages of the fold before it ended: what the steps before it
  // made is gone, so the whole must not be committed.
  bool FoldLost() const { return foldLost_; }
  // The fold's own copy of a page (a page it added or changed), for the calling thread;
  // nullptr without a fold or a copy.
  TABSPage* FoldedPage(Integer pageNo) const;

  Integer CacheCapacity;           // most pages the shared cache keeps
  TABSSortedPageList SharedCache;  // clean pages and pages in use outside any session list
  Word PageSize = 0;               // bytes per page
  Word PageHeaderSize = 0;         // 40 with headers, 0 without
  Word PageDataSize = 0;           // PageSize - PageHeaderSize
  Integer PageCount = 0;           // kept by descendants
  bool MultiUser = false;          // several processes share the medium
  // Advanced by every rollback of a session's pages and every commit forgotten after a
  // failure: state kept beside the pages (a table's definitions) may follow them no more.
  Integer Rollbacks = 0;
  bool SkipPageChecks = false;     // GetPage checks no type while set

 private:
  // The session whose set a page of the session goes to under the fold.
  Integer Fold(Integer session) const {
    if (foldInto_ == InvalidSessionID || session != SystemSessionID) [[likely]]
      return session;
    return FoldOwner() ? foldInto_ : session;
  }
  bool FoldOwner() const { return std::this_thread::get_id() == foldThread_; }
  struct SessionRecord {
    Integer SessionID;
    TABSSortedPageList Pages;                 // dirty pages and pages it added
    TABSIntegerArray NewPages{0, 10, 100};    // numbers of the pages it added
    TABSIntegerArray FreedPages{0, 10, 100};  // numbers it asked to free at commit
    std::unordered_set<Integer> Freed;        // the same numbers, to ask about (a dropped table frees thousands)
  };
  SessionRecord* FindSession(Integer session) const;
  // ReleasePage of a page no longer in use that is not in a session's list.
  void ReleaseUnusedPage(TABSPage* page);
  // GetPage of a page the session holds no copy of.
  TABSPage* GetSharedPage(Integer session, Integer pageNo, bool checkCurrent, Word expectedType);
  SessionRecord& GetSession(Integer session) {
    // Every page fetch asks, nearly always for the session of the fetch before.
    if (lastSession_ != nullptr && lastSession_->SessionID == session) return *lastSession_;
    return AddSession(session);
  }
  SessionRecord& AddSession(Integer session);  // GetSession past the last one found
  // Takes the page out of the shared cache; frees it unless it is in use, in which case its
  // last release frees it.
  void DropCachedPage(TABSPage* page);
  void EvictUnusedPages();

  std::vector<std::unique_ptr<SessionRecord>> sessions_;  // one per session that used the manager
  mutable SessionRecord* lastSession_ = nullptr;          // the record FindSession found last (records stay)
  Integer foldInto_ = InvalidSessionID;                   // the session of the fold, while one is on
  std::thread::id foldThread_;                            // the thread that folds
  bool foldLost_ = false;                                 // a rollback dropped the fold's pages
};
