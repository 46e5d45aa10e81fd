// A page manager over page images held in memory, with or without the 40-byte page header,
// for the tests and the benchmarks: reads and writes copy whole images, freed numbers are
// reused, and reads of chosen pages can be made to fail.
#pragma once

#include <cstring>
#include <set>
#include <vector>

#include "dbengine/foundation/memory_manager.h"
#include "dbengine/storage/page_manager.h"

class TTestPageManager : public TABSPageManager {
 public:
  explicit TTestPageManager(Word pageSize = 4096, Word headerSize = ABSPageHeaderSize) {
    PageSize = pageSize;
    PageHeaderSize = headerSize;
    PageDataSize = static_cast<Word>(pageSize - headerSize);
  }

  void AllocatePage(TABSPage* page) override {
    Integer no;
    if (!freeNumbers_.empty()) {
      no = *freeNumbers_.begin();
      freeNumbers_.erase(freeNumbers_.begin());
    } else {
      no = static_cast<Integer>(images_.size());
      images_.emplace_back(PageSize, Byte{0});
    }
    page->PageNo = no;
    page->AllocBuffer();
    PageCount = static_cast<Integer>(images_.size());
  }
  void FreePage(Integer pageNo) override {
    freeNumbers_.insert(pageNo);
    ++FreedCount;
  }
  bool ReadPage(TABSPage* page) override {
    ++ReadCount;
    if (page->PageNo < 0 || page->PageNo >= static_cast<Integer>(images_.size()) || FailingReads.count(page->PageNo))
      return false;
    if (!page->GetBuffer()) page->Buffer = static_cast<Byte*>(MemoryManager.GetMem(PageSize));
    std::memcpy(page->GetBuffer(), images_[static_cast<std::size_t>(page->PageNo)].data(), PageSize);
    page->FreshlyRead = true;
    return true;
  }
  void WritePage(TABSPage* page) override {
    ++WriteCount;
    std::memcpy(images_[static_cast<std::size_t>(page->PageNo)].data(), page->GetBuffer(), PageSize);
  }

  // Frees the unused pages of the shared cache, so that the next use reads them again.
  void ForgetCache() {
    for (Integer i = SharedCache.Count() - 1; i >= 0; --i) {
      TABSPage* p = SharedCache.GetPage(i);
      if (p->UseCount == 0) {
        SharedCache.Delete(p->PageNo);
        delete p;
      }
    }
  }
  // The stored image of a page.
  std::vector<Byte>& Image(Integer pageNo) { return images_[static_cast<std::size_t>(pageNo)]; }
  bool IsFree(Integer pageNo) const { return freeNumbers_.count(pageNo) != 0; }
  Integer LivePageCount() const { return static_cast<Integer>(images_.size() - freeNumbers_.size()); }

  std::set<Integer> FailingReads;  // page numbers whose reads fail
  Integer ReadCount = 0, WriteCount = 0, FreedCount = 0;

 private:
  std::vector<std::vector<Byte>> images_;  // the medium, by page number
  std::set<Integer> freeNumbers_;          // numbers given back, reused lowest first
};
