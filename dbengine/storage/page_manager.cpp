#include "dbengine/storage/page_manager.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <random>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/memory_manager.h"

// 64 MB of pages of the default size, where a cache of 1,000 pages would be 4 MB: the tables
// of a working set stay in the cache (a few MB made every query that reads a table out of its
// order read its pages from the file again). A miss costs one read of a page the system still
// caches, so a smaller cache cannot be made as fast by reading pages some other way.
// Measured against 1,000 pages, runs alternating on one machine, ratio to SQLite (above 1:
// faster): bench/queries.sh worst 1.12-1.25 against 0.60 (range 3.49-5.13 against 0.60, LEFT
// JOIN 3.82-4.06 against 0.86-0.88, INSERT ... SELECT 3.94-4.30 against 0.84-0.85);
// bench/components.sh browsing 1.76-1.81 against 1.11-1.27; bench/disk_tables.sh lookups
// 0.133-0.160 s against 0.275 s; a sorted copy of 100,000 grid rows then Ctrl+End
// (bench/data_grid.sh copy_move_sorted) 205-309 ms against 768-1,008 ms. The MEMORY and
// small-file statements of bench/sql_queries.sh and bench/statement_mix.sh do not move.
constexpr Int64 kMostCachedPages = 16384;

TABSPageManager::TABSPageManager()
    : CacheCapacity(
          static_cast<Integer>(std::min<Int64>(MemoryManager.GetAvailableMemory() / 65536, kMostCachedPages))) {}

namespace {
// Empties the list, then frees the page objects it held.
void FreeAllPages(TABSSortedPageList& list) {
  std::vector<TABSPage*> pages;
  for (Integer i = 0; i < list.Count(); ++i) pages.push_back(list.GetPage(i));
  list.Clear();
  for (TABSPage* p : pages) delete p;
}

// The change counter a new page starts from. Another process may still cache the page's
// number from before it was freed, and trusts its copy while the counters match: so no two
// processes may draw the same sequence, as processes started alike (or forked) would from a
// fixed seed. The generator is seeded again in every process that draws: a fork counts
// itself, so that a draw (one per new page) need not ask the system for the process id.
std::atomic<unsigned> forks{0};
void CountFork() { forks.fetch_add(1, std::memory_order_relaxed); }

Integer FreshPageChangeCounter() {
  static const int watching = pthread_atfork(nullptr, nullptr, CountFork);
  static std::mutex lock;
  static bool seeded = false;
  static unsigned seededAfter = 0;  // the forks counted when it was seeded
  static std::mt19937 generator;
  (void)watching;
  const std::lock_guard<std::mutex> guard(lock);
  const unsigned generation = forks.load(std::memory_order_relaxed);
  if (!seeded || seededAfter != generation) {
    const pid_t self = getpid();
    unsigned device = 0;
    try {
      device = std::random_device{}();
    } catch (const std::exception&) {
      // The clock and the process id below still tell processes apart.
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::seed_seq seed{device, static_cast<unsigned>(self), static_cast<unsigned>(now.tv_sec),
                       static_cast<unsigned>(now.tv_nsec)};
    generator.seed(seed);
    seeded = true;
    seededAfter = generation;
  }
  return static_cast<Integer>(generator() % 0x3FFFFFFFu);
}
}  // namespace

TABSPageManager::~TABSPageManager() {
  // Raising 20097 here for pages a session has not committed would end the program (a
  // destructor that throws terminates): the check is CheckNoSessionPages, for an owner that
  // can still report it; here the pages are only freed.
  for (auto& s : sessions_) FreeAllPages(s->Pages);
  FreeAllPages(SharedCache);
}

void TABSPageManager::CheckNoSessionPages() const {
  for (const auto& s : sessions_)
    if (s->Pages.Count() > 0) throw EABSException(20097, "Cannot free non-commited pages");
}

TABSPageManager::SessionRecord* TABSPageManager::FindSession(Integer session) const {
  // Every page fetch asks, nearly always for the session of the fetch before.
  if (lastSession_ && lastSession_->SessionID == session) return lastSession_;
  for (const auto& s : sessions_)
    if (s->SessionID == session) return lastSession_ = s.get();
  return nullptr;
}

TABSPageManager::SessionRecord& TABSPageManager::AddSession(Integer session) {
  if (SessionRecord* s = FindSession(session)) return *s;
  sessions_.push_back(std::make_unique<SessionRecord>());
  sessions_.back()->SessionID = session;
  return *sessions_.back();
}

void TABSPageManager::FoldSystemSession(Integer session) {
  foldInto_ = session;
  foldThread_ = std::this_thread::get_id();
  foldLost_ = false;
}

void TABSPageManager::UnfoldSystemSession() {
  foldInto_ = InvalidSessionID;
  foldThread_ = std::thread::id();
}

TABSPage* TABSPageManager::FoldedPage(Integer pageNo) const {
  if (foldInto_ == InvalidSessionID || !FoldOwner()) return nullptr;
  const SessionRecord* s = FindSession(foldInto_);
  return s ? s->Pages.Find(pageNo) : nullptr;
}

Integer TABSPageManager::GetSessionPageCount(Integer session) const {
  session = Fold(session);
  const SessionRecord* s = FindSession(session);
  return s ? s->Pages.Count() : 0;
}

bool TABSPageManager::HasSessionChanges(Integer session) const {
  session = Fold(session);
  const SessionRecord* s = FindSession(session);
  return s && (s->Pages.Count() > 0 || s->FreedPages.GetCount() > 0);
}

std::vector<Integer> TABSPageManager::GetSessionPageNumbers(Integer session) const {
  session = Fold(session);
  std::vector<Integer> numbers;
  if (const SessionRecord* s = FindSession(session))
    for (Integer i = 0; i < s->Pages.Count(); ++i) numbers.push_back(s->Pages.GetPage(i)->PageNo);
  return numbers;
}

std::vector<std::pair<Integer, Integer>> TABSPageManager::GetChangedPageBases(Integer session) const {
  std::vector<std::pair<Integer, Integer>> bases;
  const SessionRecord* s = FindSession(Fold(session));
  if (!s || PageHeaderSize == 0) return bases;
  std::unordered_set<Integer> added;
  for (Integer i = 0; i < s->NewPages.GetCount(); ++i) added.insert(s->NewPages[i]);
  for (Integer i = 0; i < s->Pages.Count(); ++i) {
    const TABSPage* p = s->Pages.GetPage(i);
    if (!added.contains(p->PageNo) && !s->Freed.contains(p->PageNo)) bases.emplace_back(p->PageNo, p->GetChangeCounter());
  }
  return bases;
}

TABSPageManager::TCommitUndo TABSPageManager::PrepareCommitUndo(Integer session) const {
  TCommitUndo undo;
  const SessionRecord* s = FindSession(Fold(session));
  if (!s) return undo;
  for (Integer i = 0; i < s->Pages.Count(); ++i) undo.Written.push_back(s->Pages.GetPage(i)->PageNo);
  for (Integer i = 0; i < s->FreedPages.GetCount(); ++i) {
    undo.Written.push_back(s->FreedPages[i]);
    undo.Freed.push_back(s->FreedPages[i]);
  }
  for (Integer i = 0; i < s->NewPages.GetCount(); ++i) undo.NewPages.push_back(s->NewPages[i]);
  return undo;
}

void TABSPageManager::ForgetFailedCommit(Integer session, const TCommitUndo& undo) {
  for (Integer no : undo.Written)
    if (TABSPage* p = SharedCache.Find(no)) DropCachedPage(p);
  ++Rollbacks;
  SessionRecord* record = FindSession(Fold(session));
  if (!record) return;
  FreeAllPages(record->Pages);
  record->FreedPages.SetSize(0);
  record->Freed.clear();
  record->NewPages.SetSize(0);
  // Every new page goes back, also when giving one back fails; the first failure is told.
  std::exception_ptr failure;
  for (Integer no : undo.NewPages) {
    try {
      FreePage(no);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

void TABSPageManager::FreePageOnCommit(Integer session, Integer pageNo) {
  // A number freed twice must not return to the free space twice.
  SessionRecord& record = GetSession(Fold(session));
  if (record.Freed.insert(pageNo).second) record.FreedPages.Append(pageNo);
}

bool TABSPageManager::IsPageGivenUp(Integer session, Integer pageNo) const {
  const SessionRecord* record = FindSession(Fold(session));
  return record && !record->Freed.empty() && record->Freed.count(pageNo) > 0;
}

void TABSPageManager::DropCachedPage(TABSPage* page) {
  SharedCache.Delete(page->PageNo);
  page->PageList = nullptr;
  if (page->UseCount <= 0) delete page;
}

TABSPage* TABSPageManager::GetPage(Integer session, Integer pageNo, bool checkCurrent, Word expectedType) {
  if (session == InvalidSessionID) [[unlikely]]
    throw EABSException(20186, "Invalid Session ID");
  session = Fold(session);
  // The session's own copy answers first (an insert asks for the same changed pages for
  // every record); the shared cache and the medium are the longer way.
  if (TABSPage* page = GetSession(session).Pages.Find(pageNo)) {
    page->SessionID = session;
    ++page->UseCount;
    return page;
  }
  return GetSharedPage(session, pageNo, checkCurrent, expectedType);
}

TABSPage* TABSPageManager::GetSharedPage(Integer session, Integer pageNo, bool checkCurrent, Word expectedType) {
  TABSPage* page = SharedCache.Find(pageNo);
  if (page) {
    if (checkCurrent && !IsPageCurrentForSession(session, page)) {
      page->RefreshIfChanged();
      MarkPageCurrentForSession(session, page);
    }
  } else {
    auto fresh = std::make_unique<TABSPage>(this);
    fresh->PageNo = pageNo;
    fresh->SessionID = session;
    // A page that could not be read, or is not of the type asked for, is not kept in the
    // cache: found there, the next fetch would hand out its image without reading it again.
    if (!ReadPage(fresh.get()) || !fresh->GetBuffer())
      throw EABSException(20299, "Error reading database file page. Page No: %d, type %d", {pageNo, expectedType});
    if (!SkipPageChecks && PageHeaderSize != 0) {
      // An image without the page signature is no page of this file, whatever type is asked
      // for: handed out, its bytes would be taken for entries or records.
      if (!fresh->HasMagic())
        throw EABSException(20153, "Invalid page signature. Possible data corruption. Page No: %d", {pageNo});
      if (expectedType != ptAny && fresh->GetPageType() != expectedType)
        throw EABSException(20153, "Invalid page type. Possible data corruption. Expecting type %d, but found %d",
                            {expectedType, fresh->GetPageType()});
    }
    page = fresh.release();
    SharedCache.Add(page);
    MarkPageCurrentForSession(session, page);
  }
  page->PageList = &SharedCache;
  if (page->UseCount > 0 && page->SessionID != session) throw EABSException(20090, "Page is used by other session");
  page->SessionID = session;
  ++page->UseCount;
  return page;
}

TABSPage* TABSPageManager::AddNewPage(Integer session, Word pageType) {
  session = Fold(session);
  SessionRecord& record = GetSession(session);
  auto page = std::make_unique<TABSPage>(this);
  AllocatePage(page.get());
  if (page->PageNo == -1) throw EABSException(20064, "Invalid page number");
  page->UseCount = 1;
  page->Dirty = true;
  page->FreshlyRead = false;
  if (PageHeaderSize != 0) {
    page->SetPageType(pageType);
    page->SetChangeCounter(FreshPageChangeCounter());
  }
  page->PageList = &record.Pages;
  page->SessionID = session;
  if (TABSPage* cached = SharedCache.Find(page->PageNo)) DropCachedPage(cached);
  record.Pages.Add(page.get());
  record.NewPages.Append(page->PageNo);
  return page.release();
}

void TABSPageManager::ReleaseUnusedPage(TABSPage* page) {
  if (!page->PageList) {  // replaced in the cache while in use
    SessionRecord& record = GetSession(page->SessionID);
    if (page->Dirty && !record.Pages.Find(page->PageNo)) {
      record.Pages.Add(page);
      page->PageList = &record.Pages;
    } else {
      delete page;
    }
    return;
  }
  if (page->PageList != &SharedCache) return;
  if (page->Dirty) {
    SharedCache.Delete(page->PageNo);
    SessionRecord& record = GetSession(page->SessionID);
    record.Pages.Add(page);
    page->PageList = &record.Pages;
    return;
  }
  SharedCache.Touch(page);
  if (SharedCache.Count() > CacheCapacity) EvictUnusedPages();
}

void TABSPageManager::DiscardPage(TABSPage* page) {
  if (page->UseCount == 1 && !page->Dirty && page->PageList == &SharedCache) {
    page->UseCount = 0;
    DropCachedPage(page);
    return;
  }
  ReleasePage(page);
}

void TABSPageManager::EvictUnusedPages() {
  TABSPage* page = SharedCache.FindLeastRecentlyUsed();
  while (page && SharedCache.Count() > CacheCapacity) {
    TABSPage* next = SharedCache.FindNextLeastRecentlyUsed();
    if (page->UseCount == 0) DropCachedPage(page);
    page = next;
  }
}

void TABSPageManager::CommitSessionPages(Integer session) {
  // Checked in full first: a refusal found halfway would leave the session's frees done
  // and part of its pages written, a commit neither made nor undone.
  CheckCommittable(session);
  WriteSessionPages(session);
}

void TABSPageManager::CheckCommittable(Integer session) const {
  session = Fold(session);
  for (Integer i = 0; i < SharedCache.Count(); ++i) {
    const TABSPage* p = SharedCache.GetPage(i);
    if (p->SessionID == session && p->UseCount > 0) throw EABSException(20152, "Some session pages not released");
  }
  const SessionRecord* record = FindSession(session);
  if (!record) return;
  for (Integer i = 0; i < record->Pages.Count(); ++i) {
    const TABSPage* p = record->Pages.GetPage(i);
    if (!p->Dirty) throw EABSException(20085, "Invalid page");
    if (p->UseCount > 0) throw EABSException(20086, "Cannot write used page");
  }
}

void TABSPageManager::WriteSessionPages(Integer session) {
  SessionRecord* record = FindSession(Fold(session));
  if (!record) return;
  std::vector<Integer> freed(static_cast<std::size_t>(record->FreedPages.GetCount()));
  for (std::size_t i = 0; i < freed.size(); ++i) freed[i] = record->FreedPages[static_cast<Integer>(i)];
  FreePages(freed);
  for (const Integer pageNo : freed) {
    if (TABSPage* p = record->Pages.Find(pageNo)) {
      record->Pages.Delete(pageNo);
      delete p;
    }
    if (TABSPage* p = SharedCache.Find(pageNo)) DropCachedPage(p);
  }
  record->FreedPages.SetSize(0);
  record->Freed.clear();
  record->NewPages.SetSize(0);
  // Written in ascending page number, pages with adjacent numbers together; the list is
  // emptied as it goes so that a failing write leaves only the pages not yet written.
  constexpr Integer kMaxRun = 64;
  TABSPage* run[kMaxRun];
  while (record->Pages.Count() > 0) {
    Integer n = 0;
    while (n < kMaxRun && n < record->Pages.Count()) {
      TABSPage* p = record->Pages.GetPage(n);
      if (n > 0 && p->PageNo != run[n - 1]->PageNo + 1) break;
      run[n++] = p;
    }
    WritePageRun(run, n);
    record->Pages.DeleteFirst(n);
    for (Integer i = 0; i < n; ++i) {
      TABSPage* p = run[i];
      p->Dirty = false;
      if (TABSPage* stale = SharedCache.Find(p->PageNo)) DropCachedPage(stale);
      if (SharedCache.Count() < CacheCapacity) {
        SharedCache.Add(p);
        p->PageList = &SharedCache;
      } else {
        delete p;
      }
    }
  }
}

void TABSPageManager::RollbackSessionPages(Integer session) {
  session = Fold(session);
  SessionRecord* record = FindSession(session);
  if (!record) return;
  for (Integer i = 0; i < record->Pages.Count(); ++i) {
    const TABSPage* p = record->Pages.GetPage(i);
    if (!p->Dirty) throw EABSException(20087, "Invalid index page");
    if (p->UseCount > 0) throw EABSException(20088, "Cannot remove used page");
  }
  // Only now, with every page checked: a refusal after some pages were dropped would leave
  // the session half rolled back, its remaining changes still waiting for a commit.
  ++Rollbacks;
  if (HoldsCommits(session) && (record->Pages.Count() > 0 || record->FreedPages.GetCount() > 0)) foldLost_ = true;
  FreeAllPages(record->Pages);
  for (Integer i = 0; i < record->NewPages.GetCount(); ++i) FreePage(record->NewPages[i]);
  record->FreedPages.SetSize(0);
  record->Freed.clear();
  record->NewPages.SetSize(0);
}
