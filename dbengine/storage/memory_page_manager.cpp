#include "dbengine/storage/memory_page_manager.h"

#include <cstring>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/memory_manager.h"
#include "dbengine/storage/page.h"

namespace {
constexpr Word kMemoryPageSize = 4096;
constexpr Integer kPageGrowth = 50;
constexpr const char* kNotReleased = "Page allocation not released";
}  // namespace

TABSMemoryPageManager::TABSMemoryPageManager() {
  PageSize = kMemoryPageSize;
  PageHeaderSize = 0;
  PageDataSize = kMemoryPageSize;
}

TABSMemoryPageManager::~TABSMemoryPageManager() {
  // Page objects borrow the blocks: they forget them before the blocks go.
  for (Integer i = SharedCache.Count() - 1; i >= 0; --i) SharedCache.GetPage(i)->FreeBuffer();
  for (Byte*& block : blocks_) {
    void* p = block;
    MemoryManager.FreeAndNillMem(p);
  }
}

void TABSMemoryPageManager::CheckAllocated(Integer pageNo, Integer code) const {
  if (pageNo < 0 || pageNo >= allocated_.GetBitCount() || !allocated_.GetBit(pageNo))
    throw EABSException(code, kNotReleased);
}

void TABSMemoryPageManager::AllocatePage(TABSPage* page) {
  Integer no;
  if (!allocated_.FindFirstBit(false, no)) {
    no = highest_ + 1;
    if (no >= allocated_.GetBitCount()) allocated_.SetSize(allocated_.GetBitCount() + kPageGrowth);
  }
  if (allocated_.GetBit(no)) throw EABSException(20037, kNotReleased);
  ++PageCount;
  allocated_.SetBit(no, true);
  while (static_cast<Integer>(blocks_.size()) <= no)
    blocks_.push_back(static_cast<Byte*>(MemoryManager.AllocMem(PageSize)));
  if (no > highest_) highest_ = no;
  page->PageNo = no;
  page->BorrowBuffer(blocks_[static_cast<std::size_t>(no)]);
}

void TABSMemoryPageManager::FreePage(Integer pageNo) {
  if (pageNo < 0 || pageNo >= allocated_.GetBitCount() || !allocated_.GetBit(pageNo)) return;
  --PageCount;
  allocated_.SetBit(pageNo, false);
}

bool TABSMemoryPageManager::ReadPage(TABSPage* page) {
  CheckAllocated(page->PageNo, 10392);
  page->BorrowBuffer(blocks_[static_cast<std::size_t>(page->PageNo)]);
  return true;
}

void TABSMemoryPageManager::WritePage(TABSPage* page) {
  CheckAllocated(page->PageNo, 10393);
  Byte* block = blocks_[static_cast<std::size_t>(page->PageNo)];
  if (page->OwnsBuffer && page->GetBuffer() != nullptr && page->GetBuffer() != block)
    std::memcpy(block, page->GetBuffer(), PageSize);
}
