#include "dbengine/storage/temporary_page_manager.h"

#include <cstring>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/memory_manager.h"
#include "dbengine/storage/page.h"

TABSTemporaryMemoryBudget TemporaryMemoryBudget = [] { return MemoryManager.GetAvailableMemory() / 10; };

namespace {
constexpr Integer kPageSize = 4096;
constexpr const char* kNotAllocated = "Page allocation not released";
}  // namespace

TABSTemporaryPageManager::TABSTemporaryPageManager(bool memoryOnly)
    : inMemoryMaximum_(static_cast<Integer>(std::min<Int64>(TemporaryMemoryBudget() / kPageSize, 0x7FFFFFFF))),
      memoryOnly_(memoryOnly) {
  PageSize = kPageSize;
  PageHeaderSize = 0;
  PageDataSize = kPageSize;
}

TABSTemporaryPageManager::~TABSTemporaryPageManager() = default;

void TABSTemporaryPageManager::AllocatePage(TABSPage* page) {
  if (InMemory(nextPageNo_)) {
    memory_.AllocatePage(page);
    if (page->PageNo >= nextPageNo_) nextPageNo_ = page->PageNo + 1;
  } else {
    if (!file_) file_ = std::make_unique<TABSFileStream>(CreateTempFileName());
    page->PageNo = nextPageNo_++;
    const Int64 needed = Int64{nextPageNo_} * kPageSize;
    // The file grows by half its size at a time.
    if (file_->GetSize() < needed) file_->SetSize(needed + needed / 2);
    if (!page->GetBuffer()) page->AllocBuffer();
  }
  if (static_cast<Integer>(allocated_.size()) < nextPageNo_) allocated_.resize(static_cast<std::size_t>(nextPageNo_));
  allocated_[static_cast<std::size_t>(page->PageNo)] = true;
  ++PageCount;
}

void TABSTemporaryPageManager::FreePage(Integer pageNo) {
  if (pageNo < 0 || pageNo >= static_cast<Integer>(allocated_.size()) || !allocated_[static_cast<std::size_t>(pageNo)])
    return;
  allocated_[static_cast<std::size_t>(pageNo)] = false;
  --PageCount;
  if (InMemory(pageNo)) memory_.FreePage(pageNo);
}

bool TABSTemporaryPageManager::ReadPage(TABSPage* page) {
  const Integer no = page->PageNo;
  if (no < 0 || no >= static_cast<Integer>(allocated_.size()) || !allocated_[static_cast<std::size_t>(no)])
    throw EABSException(10396, kNotAllocated);
  if (InMemory(no)) return memory_.ReadPage(page);
  if (!file_) throw EABSException(30482, "Invalid pointer");
  if (!page->GetBuffer()) page->AllocBuffer();
  file_->Seek(Int64{no} * kPageSize, soBeginning);
  std::memset(page->GetBuffer(), 0, kPageSize);
  file_->Read(page->GetBuffer(), kPageSize);
  return true;
}

void TABSTemporaryPageManager::WritePage(TABSPage* page) {
  const Integer no = page->PageNo;
  if (no < 0 || no >= static_cast<Integer>(allocated_.size()) || !allocated_[static_cast<std::size_t>(no)])
    throw EABSException(10397, kNotAllocated);
  if (InMemory(no)) return memory_.WritePage(page);
  if (!file_) file_ = std::make_unique<TABSFileStream>(CreateTempFileName());
  file_->Seek(Int64{no} * kPageSize, soBeginning);
  file_->WriteBuffer(page->GetBuffer(), kPageSize);
}
