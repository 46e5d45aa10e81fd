#include "dbengine/storage/internal_transacted_file.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/compression.h"
#include "dbengine/storage/page.h"
#include "dbengine/storage/page_manager.h"

namespace {

constexpr Integer kFirstPageHeaderSize = 10;

Integer GetHeaderInt(const Byte* p) {
  Integer v;
  std::memcpy(&v, p, 4);
  return v;
}
void PutHeaderInt(Byte* p, Integer v) { std::memcpy(p, &v, 4); }

void WriteInternalHeader(TABSPage* page, Integer storedSize, Byte algorithm, Integer uncompressedSize) {
  Byte* d = page->GetData();
  d[0] = kFirstPageHeaderSize;
  PutHeaderInt(d + 1, storedSize);
  PutHeaderInt(d + 5, uncompressedSize);
  d[9] = algorithm;
}

// Ends one use of a page whatever happens in between.
class PageUse {
 public:
  PageUse(TABSPageManager* pm, TABSPage* page) : pm_(pm), page_(page) {}
  ~PageUse() { pm_->ReleasePage(page_); }
  PageUse(const PageUse&) = delete;
  PageUse& operator=(const PageUse&) = delete;
  TABSPage* operator->() const { return page_; }
  TABSPage* get() const { return page_; }

 private:
  TABSPageManager* pm_;
  TABSPage* page_;
};

}  // namespace

void TABSInternalDBTransactedAccessFile::CheckOpen(const char* operation) const {
  if (!IsOpen())
    throw EABSException(30389, "Cannot perform this operation (%s) on closed internal file", {operation});
}

Integer TABSInternalDBTransactedAccessFile::PagesFor(Integer size) const {
  const Integer d = pageManager_->PageDataSize;
  return static_cast<Integer>((Int64{size} + kFirstPageHeaderSize + d - 1) / d);
}

void TABSInternalDBTransactedAccessFile::Create(Integer session) {
  if (IsOpen())
    throw EABSException(30383, "Cannot create Internal file. File already exists. StartPageNo=%d", {startPage_});
  PageUse page(pageManager_, pageManager_->AddNewPage(session, static_cast<Word>(pageType_)));
  startPage_ = page->PageNo;
  WriteInternalHeader(page.get(), 0, 0, 0);
}

void TABSInternalDBTransactedAccessFile::Open(Integer startPage) {
  if (startPage != -1) startPage_ = startPage;
}

void TABSInternalDBTransactedAccessFile::Delete(Integer session, Integer startPage) {
  if (startPage != -1) startPage_ = startPage;
  // A damaged chain that loops is cut after as many pages as the file has.
  for (Integer no = startPage_, walked = 0; no != -1 && walked <= pageManager_->PageCount; ++walked) {
    Integer next;
    {
      PageUse page(pageManager_, pageManager_->GetPage(session, no, true, static_cast<Word>(pageType_)));
      next = page->GetNextPageNo();
    }
    pageManager_->FreePageOnCommit(session, no);
    no = next;
  }
  startPage_ = -1;
}

void TABSInternalDBTransactedAccessFile::Reset(Integer session) {
  if (!IsOpen()) throw EABSException(20301, "Invalid page number");
  struct SkipChecks {
    TABSPageManager* pm;
    ~SkipChecks() { pm->SkipPageChecks = false; }
  } skip{pageManager_};
  pageManager_->SkipPageChecks = true;
  PageUse page(pageManager_, pageManager_->GetPage(session, startPage_, false, ptAny));
  // The change counter stamps the page's stored image, not its content: it goes on from the
  // image read, so that a commit can tell whether another session wrote the page since. Set
  // back to 0, it would make a single-user commit take the reset page for one written by
  // another session and refuse the whole commit.
  const Integer counter = page->GetChangeCounter();
  page->InitHeader();
  page->SetChangeCounter(counter);
  page->SetPageType(static_cast<Word>(pageType_));
  WriteInternalHeader(page.get(), 0, 0, 0);
  page->Dirty = true;
}

TABSInternalDBTransactedAccessFile::SizeInfo TABSInternalDBTransactedAccessFile::GetSize(Integer session,
                                                                                       bool validate) {
  CheckOpen("GetSize");
  PageUse page(pageManager_, pageManager_->GetPage(session, startPage_, validate, static_cast<Word>(pageType_)));
  const Byte* d = page->GetData();
  return {GetHeaderInt(d + 1), page->FreshlyRead, d[9], GetHeaderInt(d + 5)};
}

Integer TABSInternalDBTransactedAccessFile::GetUncompressedSize(Integer session) {
  return GetSize(session, true).UncompressedSize;
}

Integer TABSInternalDBTransactedAccessFile::GetNthPage(Integer session, Integer n) {
  Integer no = startPage_;
  for (Integer step = 0; step < n; ++step) {
    if (no == -1)
      throw EABSException(20300,
                          "Error getting %d-th table file page. Probably database is corrupted and needs repair.",
                          {step});
    PageUse page(pageManager_, pageManager_->GetPage(session, no, true, static_cast<Word>(pageType_)));
    no = page->GetNextPageNo();
  }
  if (no == -1)
    throw EABSException(20300, "Error getting %d-th table file page. Probably database is corrupted and needs repair.",
                        {n});
  return no;
}

void TABSInternalDBTransactedAccessFile::SetSize(Integer session, Integer storedSize, Byte algorithm,
                                                 Integer uncompressedSize) {
  CheckOpen("SetSize");
  PageUse first(pageManager_, pageManager_->GetPage(session, startPage_, true, static_cast<Word>(pageType_)));
  SetSize(session, first.get(), storedSize, algorithm, uncompressedSize);
}

void TABSInternalDBTransactedAccessFile::SetSize(Integer session, TABSPage* first, Integer storedSize, Byte algorithm,
                                                 Integer uncompressedSize) {
  const Word type = static_cast<Word>(pageType_);
  Integer current = GetHeaderInt(first->GetData() + 1);
  if (current < 0) current = storedSize;
  const Integer had = PagesFor(current), needs = PagesFor(storedSize);
  if (needs > had) {
    TABSPage* previous = pageManager_->GetPage(session, GetNthPage(session, had - 1), true, type);
    for (Integer i = had; i < needs; ++i) {
      TABSPage* added;
      try {
        added = pageManager_->AddNewPage(session, type);
      } catch (...) {
        pageManager_->ReleasePage(previous);
        throw;
      }
      previous->SetNextPageNo(added->PageNo);
      previous->Dirty = true;
      pageManager_->ReleasePage(previous);
      previous = added;
    }
    pageManager_->ReleasePage(previous);
  } else if (needs < had) {
    PageUse last(pageManager_, pageManager_->GetPage(session, GetNthPage(session, needs - 1), true, type));
    last->SetNextPageNo(-1);
    last->Dirty = true;
  }
  WriteInternalHeader(first, storedSize, algorithm, uncompressedSize);
  first->Dirty = true;
}

void TABSInternalDBTransactedAccessFile::ReadFile(Integer session, void* buffer, bool validate, Integer count) {
  CheckOpen("ReadFile");
  const SizeInfo info = GetSize(session, validate);
  if (info.UncompressedSize < count)
    throw EABSException(30387, "Cannot Read internal file. FileSize=%d. ReadSize=%d", {info.UncompressedSize, count});
  const Integer stored = info.Algorithm != 0 ? info.StoredSize : count;
  // Compressed bytes are gathered as the chain yields them, so a damaged size asks for no
  // more memory than the chain holds.
  std::vector<Byte> packed;
  Byte* out = static_cast<Byte*>(buffer);
  const Integer d = pageManager_->PageDataSize;
  Integer copied = 0, offset = kFirstPageHeaderSize;
  // A damaged chain that loops ends after as many pages as the file has.
  for (Integer no = startPage_, walked = 0; no != -1 && copied < stored && walked <= pageManager_->PageCount;
       ++walked) {
    PageUse page(pageManager_, pageManager_->GetPage(session, no, validate, static_cast<Word>(pageType_)));
    const Integer n = std::min(d - offset, stored - copied);
    if (info.Algorithm != 0)
      packed.insert(packed.end(), page->GetData() + offset, page->GetData() + offset + n);
    else if (n > 0)
      std::memcpy(out + copied, page->GetData() + offset, static_cast<std::size_t>(n));
    copied += n;
    offset = 0;
    no = page->GetNextPageNo();
  }
  // The lone "%" of this message is text, not a placeholder: written as "%%", so that the
  // message carries its three numbers instead of failing to format.
  if (copied < stored)
    throw EABSException(30388, "Cannot Read %% bytes from internal file. FileSize=%d. ReadSize=%d, Count=%d",
                        {stored, copied, stored});
  if (info.Algorithm == 0) return;
  void* plain = nullptr;
  Integer plainSize = info.UncompressedSize;
  const bool ok = ABSDecompressBuffer(info.Algorithm, packed.data(), stored, plain, plainSize);
  // Fewer bytes than asked for would be copied from past the end of the result.
  if (!ok || plainSize < count) {
    FreeCodecBuffer(plain);
    throw EABSException(20189, "Table file decompression error. Possible table corruption");
  }
  std::memcpy(out, plain, static_cast<std::size_t>(count));
  FreeCodecBuffer(plain);
}

void TABSInternalDBTransactedAccessFile::WriteFile(Integer session, const void* buffer, Byte compressionMode,
                                                   Byte algorithm, Integer count) {
  CheckOpen("WriteFile");
  if (count == 0) algorithm = 0;  // nothing to compress: the codecs refuse empty input
  void* packed = nullptr;
  Integer size = count;
  const Byte* data = static_cast<const Byte*>(buffer);
  if (algorithm != 0) {
    if (!ABSCompressBuffer(algorithm, compressionMode, buffer, count, packed, size))
      throw EABSException(20187, "Table file compression error");
    data = static_cast<const Byte*>(packed);
  }
  struct FreePacked {
    void* p;
    ~FreePacked() { FreeCodecBuffer(p); }
  } freePacked{packed};
  // The first page serves the size and the first bytes in one use (a table header is
  // written after every record).
  PageUse first(pageManager_, pageManager_->GetPage(session, startPage_, true, static_cast<Word>(pageType_)));
  SetSize(session, first.get(), size, algorithm, count);
  const Integer d = pageManager_->PageDataSize;
  Integer written = 0, offset = kFirstPageHeaderSize, no = startPage_;
  // A chain that ends before the size's pages is damaged: the fetch of its missing page
  // fails, where stopping would report the write done with its last bytes dropped.
  for (Integer i = 0; i < PagesFor(size); ++i) {
    std::optional<PageUse> next;
    if (i > 0) next.emplace(pageManager_, pageManager_->GetPage(session, no, true, static_cast<Word>(pageType_)));
    TABSPage* page = i > 0 ? next->get() : first.get();
    const Integer n = std::min(d - offset, size - written);
    if (n > 0) std::memcpy(page->GetData() + offset, data + written, static_cast<std::size_t>(n));
    page->Dirty = true;
    written += n;
    offset = 0;
    no = page->GetNextPageNo();
  }
}

bool TABSInternalDBTransactedAccessFile::Overwrite(Integer session, const void* buffer, Integer count) {
  CheckOpen("WriteFile");
  if (count <= 0 || count + kFirstPageHeaderSize > pageManager_->PageDataSize) return false;  // one page
  PageUse first(pageManager_, pageManager_->GetPage(session, startPage_, true, static_cast<Word>(pageType_)));
  Byte* d = first->GetData();
  if (d[0] != kFirstPageHeaderSize || GetHeaderInt(d + 1) != count || GetHeaderInt(d + 5) != count || d[9] != 0)
    return false;
  std::memcpy(d + kFirstPageHeaderSize, buffer, static_cast<std::size_t>(count));
  first->Dirty = true;
  return true;
}
