// TABSMemoryPageManager: pages of 4096 bytes without a header, each kept in one block of its
// own for the manager's whole life. Every page object of a page works on that block directly,
// so reading copies nothing and a change is seen at once by every session; a freed page keeps
// its block (and its bytes) for the next allocation of its number.
#pragma once

#include <vector>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/storage/page_manager.h"

class TABSMemoryPageManager : public TABSPageManager {
 public:
  TABSMemoryPageManager();
  // Frees every page block.
  ~TABSMemoryPageManager() override;

  // The lowest free number, else the one above the highest; 20037 "Page allocation not
  // released" when the number is already allocated.
  void AllocatePage(TABSPage* page) override;
  void FreePage(Integer pageNo) override;
  // 10392 / 10393 "Page allocation not released" for a number that is not allocated.
  bool ReadPage(TABSPage* page) override;
  void WritePage(TABSPage* page) override;

 private:
  void CheckAllocated(Integer pageNo, Integer code) const;

  TABSBitsArray allocated_;     // one bit per page number, 1 = allocated
  std::vector<Byte*> blocks_;   // one zero-filled page-size block per number ever allocated
  Integer highest_ = -1;        // highest page number ever allocated
};
