#include "dbengine/storage/internal_direct_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/storage/disk_page_manager.h"
#include "dbengine/storage/page.h"

namespace {
constexpr Integer kInternalHeaderSize = 10;
}  // namespace

void TABSInternalDBDirectAccessFile::CheckOpen(const char* operation) const {
  if (!IsOpen()) throw EABSException(20156, "Cannot perform this operation (%s) on closed internal file", {operation});
}

void TABSInternalDBDirectAccessFile::Create(Integer size) {
  if (IsOpen())
    throw EABSException(20157, "Cannot create Internal file. File already exists. StartPageNo=%d", {startPage_});
  const Integer d = pageManager_->PageDataSize;
  const Integer pages = static_cast<Integer>((Int64{size} + kInternalHeaderSize + d - 1) / d);
  const Word type = static_cast<Word>(pageType_);
  TABSPage* page = pageManager_->AddNewPage(SystemSessionID, type);
  startPage_ = page->PageNo;
  page->EncryptOnWrite = false;
  page->GetData()[0] = kInternalHeaderSize;
  std::memcpy(page->GetData() + 1, &size, 4);
  for (Integer i = 1; i < pages; ++i) {
    TABSPage* next;
    try {
      next = pageManager_->AddNewPage(SystemSessionID, type);
    } catch (...) {
      pageManager_->ReleasePage(page);
      throw;
    }
    next->EncryptOnWrite = false;
    page->SetNextPageNo(next->PageNo);
    pageManager_->ReleasePage(page);
    page = next;
  }
  pageManager_->ReleasePage(page);
  size_ = size;
}

Integer TABSInternalDBDirectAccessFile::ReadNextPage(Integer pageNo) {
  Byte header[ABSPageHeaderSize];
  // Byte 0 is the whole-file lock byte of the first page: never read.
  pageManager_->ReadPagePart(header + 1, pageNo, ABSPageHeaderSize - 1, 1);
  const Integer type = header[8] | header[9] << 8;
  if (type != pageType_)
    throw EABSException(20155, "Invalid PageType found: %d but expecting: %d", {type, pageType_});
  Integer next;
  std::memcpy(&next, header + 10, 4);
  return next;
}

void TABSInternalDBDirectAccessFile::Load() {
  size_ = GetSize();
  const Integer d = pageManager_->PageDataSize;
  const Int64 n = std::max<Int64>((Int64{size_} - 1 + kInternalHeaderSize) / d + 1, 1);
  pages_.SetSize(0);
  // A damaged chain that loops back ends at the first page met again. The page count this
  // process holds cannot bound the walk: another process may have added pages since.
  std::unordered_set<Integer> met;
  Integer no = startPage_;
  for (Int64 i = 0; i < n && no != -1 && met.insert(no).second; ++i) {
    const Integer next = ReadNextPage(no);
    pages_.Append(no);
    if (i == 0 && next == -1) {
      size_ = d - kInternalHeaderSize;
      break;
    }
    no = next;
  }
}

void TABSInternalDBDirectAccessFile::Open(Integer startPage) {
  if (startPage != -1) startPage_ = startPage;
  Load();
}

void TABSInternalDBDirectAccessFile::Delete(Integer startPage) {
  if (startPage != -1) startPage_ = startPage;
  std::unordered_set<Integer> met;  // as in Load
  for (Integer no = startPage_; no != -1 && met.insert(no).second;) {
    Byte header[ABSPageHeaderSize];
    pageManager_->ReadPagePart(header, no, ABSPageHeaderSize, 0);
    pageManager_->FreePageOnCommit(SystemSessionID, no);
    std::memcpy(&no, header + 10, 4);
  }
  startPage_ = -1;
  pages_.SetSize(0);
}

Integer TABSInternalDBDirectAccessFile::GetSize() {
  CheckOpen("GetSize");
  Byte header[kInternalHeaderSize];
  pageManager_->ReadPagePart(header, startPage_, kInternalHeaderSize, ABSPageHeaderSize);
  Integer size;
  std::memcpy(&size, header + 1, 4);
  return size;
}

void TABSInternalDBDirectAccessFile::Seek(Integer position, Integer& pageNo, Integer& offsetInPage) const {
  const Integer d = pageManager_->PageDataSize;
  const Integer index = (position + kInternalHeaderSize) / d;
  // A position inside the size but past the loaded chain (or any before the start) is as
  // unreachable as one past the size: the page list has no entry for it.
  if (position > size_ || position < 0 || index >= pages_.GetCount())
    throw EABSException(20159, "Seek position bigger then file size. FileSize=%d. Position=%d", {size_, position});
  pageNo = pages_[index];
  offsetInPage = ABSPageHeaderSize + (position + kInternalHeaderSize) % d;
}

template <class Step>
void TABSInternalDBDirectAccessFile::Walk(Integer count, Integer position, Step step) {
  Integer pageNo, offset;
  Seek(position, pageNo, offset);
  for (Integer done = 0; done < count;) {
    const Integer next = ReadNextPage(pageNo);
    const Integer n = std::min(Integer{pageManager_->PageSize} - offset, count - done);
    step(pageNo, offset, done, n);
    done += n;
    if (next == -1) break;
    pageNo = next;
    offset = ABSPageHeaderSize;
  }
}

void TABSInternalDBDirectAccessFile::DirectReadBuffer(void* buffer, Integer count, Integer position) {
  CheckOpen("DirectReadBuffer");
  Byte* out = static_cast<Byte*>(buffer);
  Walk(count, position, [&](Integer page, Integer offset, Integer done, Integer n) {
    pageManager_->ReadPagePart(out + done, page, n, offset);
  });
}

void TABSInternalDBDirectAccessFile::DirectWriteBuffer(const void* buffer, Integer count, Integer position) {
  CheckOpen("DirectWriteBuffer");
  const Integer size = GetSize();
  if (Int64{position} + count > size)
    throw EABSException(20158, "Cannot write after end of file. FileSize=%d. Position=%d, Count=%d",
                        {size, position, count});
  const Byte* in = static_cast<const Byte*>(buffer);
  Walk(count, position, [&](Integer page, Integer offset, Integer done, Integer n) {
    pageManager_->WritePagePart(in + done, page, n, offset);
  });
}

bool TABSInternalDBDirectAccessFile::LockFile() {
  CheckOpen("LockFile");
  return pageManager_->LockPageByte(startPage_, 0);
}

bool TABSInternalDBDirectAccessFile::UnlockFile() {
  CheckOpen("UnlockFile");
  return pageManager_->UnlockPageByte(startPage_, 0);
}

bool TABSInternalDBDirectAccessFile::LockByte(Integer position) {
  CheckOpen("LockByte");
  Integer page, offset;
  Seek(position, page, offset);
  return pageManager_->LockPageByte(page, offset);
}

bool TABSInternalDBDirectAccessFile::UnlockByte(Integer position) {
  CheckOpen("UnlockByte");
  Integer page, offset;
  Seek(position, page, offset);
  return pageManager_->UnlockPageByte(page, offset);
}

bool TABSInternalDBDirectAccessFile::IsByteLocked(Integer position) {
  CheckOpen("IsByteLocked");
  Integer page, offset;
  Seek(position, page, offset);
  return pageManager_->IsPageByteLocked(page, offset);
}

template <class Range>
bool TABSInternalDBDirectAccessFile::ForEachPageRange(Integer position, Integer count, Range range) {
  Integer p1, o1, p2, o2;
  Seek(position, p1, o1);
  Seek(position + count - 1, p2, o2);
  if (p1 == p2) return range(p1, o1, count);
  const Integer d = pageManager_->PageDataSize;
  Integer offset = o1;
  for (Integer i = (position + kInternalHeaderSize) / d; i < pages_.GetCount(); ++i) {
    const Integer page = pages_[i];
    const Integer n = page == p2 ? o2 - offset + 1 : pageManager_->PageSize - offset;
    if (!range(page, offset, n)) return false;
    if (page == p2) break;
    offset = ABSPageHeaderSize;
  }
  return true;
}

bool TABSInternalDBDirectAccessFile::LockRegion(Integer position, Integer count) {
  CheckOpen("LockRegion");
  if (count <= 0) return true;
  std::vector<std::array<Integer, 3>> taken;
  const bool all = ForEachPageRange(position, count, [&](Integer page, Integer offset, Integer n) {
    if (!pageManager_->LockPageRegion(page, offset, n)) return false;
    taken.push_back({page, offset, n});
    return true;
  });
  if (!all)
    for (const auto& [page, offset, n] : taken) pageManager_->UnlockPageRegion(page, offset, n);
  return all;
}

bool TABSInternalDBDirectAccessFile::UnlockRegion(Integer position, Integer count) {
  CheckOpen("UnlockRegion");
  if (count <= 0) return true;
  bool all = true;
  ForEachPageRange(position, count, [&](Integer page, Integer offset, Integer n) {
    all = pageManager_->UnlockPageRegion(page, offset, n) && all;
    return true;
  });
  return all;
}

bool TABSInternalDBDirectAccessFile::IsRegionLocked(Integer position, Integer count) {
  CheckOpen("IsRegionLocked");
  if (count <= 0) return false;
  return !ForEachPageRange(position, count, [this](Integer page, Integer offset, Integer n) {
    return !pageManager_->IsPageRegionLocked(page, offset, n);
  });
}
