#include "dbengine/storage/memory_page_manager.h"

#include <cstring>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/abs_stream.h"
#include "dbengine/foundation/memory_manager.h"
#include "dbengine/storage/page.h"

namespace {
constexpr Word kMemoryPageSize = 4096;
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
    if (no >= allocated_.GetBitCount()) allocated_.SetSize(allocated_.GetBitCount() + growth_);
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
  // A number that is not allocated (freed twice, or never taken) changes nothing: counting it
  // off again would leave PageCount short of the pages in use.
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

void TABSMemoryPageManager::SaveToStream(TStream& stream) {
  const Integer capacity = allocated_.GetBitCount();
  WriteBufferChecked(&capacity, 4, stream, 10362);
  WriteBufferChecked(&highest_, 4, stream, 10363);
  WriteBufferChecked(&growth_, 4, stream, 10364);
  WriteBufferChecked(&PageSize, 2, stream, 10365);
  WriteBufferChecked(&PageHeaderSize, 2, stream, 10366);
  WriteBufferChecked(&PageCount, 4, stream, 10367);
  allocated_.SaveToStream(stream);
  std::vector<Byte> zero(PageSize, 0);
  for (Integer no = 0; no < capacity; ++no) {
    const bool hasBlock = no < static_cast<Integer>(blocks_.size());
    WriteBufferChecked(hasBlock ? blocks_[static_cast<std::size_t>(no)] : zero.data(), PageSize, stream, 10368);
  }
}

void TABSMemoryPageManager::LoadFromStream(TStream& stream) {
  Integer capacity = 0, highest = 0, growth = 0, pageCount = 0;
  Word pageSize = 0, headerSize = 0;
  ReadBufferChecked(&capacity, 4, stream, 10369);
  ReadBufferChecked(&highest, 4, stream, 10370);
  ReadBufferChecked(&growth, 4, stream, 10371);
  ReadBufferChecked(&pageSize, 2, stream, 10372);
  ReadBufferChecked(&headerSize, 2, stream, 10373);
  ReadBufferChecked(&pageCount, 4, stream, 10374);
  // A damaged store is refused before anything is allocated from its numbers: a wild capacity
  // or page count would size the page table and every block from bytes nobody checked.
  auto refuse = [&](Integer code) {
    throw EABSException(code, "Invalid memory page store in stream. Position = %d, Stream size = %d",
                        {stream.GetPosition(), stream.GetSize()});
  };
  if (capacity < 0) refuse(10369);
  if (highest < -1 || highest >= capacity) refuse(10370);
  if (growth <= 0) refuse(10371);
  if (pageSize != kMemoryPageSize) refuse(10372);
  if (headerSize != 0) refuse(10373);
  TABSBitsArray allocated;
  allocated.LoadFromStream(stream);
  if (pageCount != allocated.GetSetBitCount() || allocated.GetBitCount() != capacity) refuse(10374);
  if (static_cast<Int64>(capacity) * pageSize > stream.GetSize() - stream.GetPosition()) refuse(10375);
  std::vector<Byte*> blocks;
  try {
    for (Integer no = 0; no < capacity; ++no) {
      blocks.push_back(static_cast<Byte*>(MemoryManager.AllocMem(pageSize)));
      ReadBufferChecked(blocks.back(), pageSize, stream, 10375);
    }
  } catch (...) {
    for (Byte*& block : blocks) {
      void* p = block;
      MemoryManager.FreeAndNillMem(p);
    }
    throw;
  }
  // Cached page objects borrow the old blocks: point them at the new ones before those go.
  for (Integer i = SharedCache.Count() - 1; i >= 0; --i) {
    TABSPage* page = SharedCache.GetPage(i);
    if (page->OwnsBuffer) continue;
    if (page->PageNo >= 0 && page->PageNo < capacity)
      page->BorrowBuffer(blocks[static_cast<std::size_t>(page->PageNo)]);
    else
      page->FreeBuffer();
  }
  for (Byte*& block : blocks_) {
    void* p = block;
    MemoryManager.FreeAndNillMem(p);
  }
  blocks_ = std::move(blocks);
  allocated_.SetSize(0);
  allocated_.SetSize(capacity);
  for (Integer no = 0; no < capacity; ++no)
    if (allocated.GetBit(no)) allocated_.SetBit(no, true);
  highest_ = highest;
  growth_ = growth;
  PageCount = pageCount;
}
