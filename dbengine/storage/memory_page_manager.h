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

  // The stored form, little-endian:
  //   int32 capacity (page numbers covered)    int32 highest page number ever allocated
  //   int32 growth step                        int16 PageSize    int16 PageHeaderSize
  //   int32 PageCount                          the allocation bit array's own form
  //   capacity pages of PageSize bytes, in page-number order (never-used ones zero)
  // Short writes raise 10362..10368 in that order.
  void SaveToStream(TStream& stream) override;
  // Replaces every page by the stored ones; cached page objects move to the new blocks.
  // Short reads raise 10369..10375; values that cannot describe a memory page store (a page
  // size other than 4096, a header, counts that disagree, more pages than the stream holds)
  // raise the code of their item before anything is replaced.
  void LoadFromStream(TStream& stream) override;

 private:
  void CheckAllocated(Integer pageNo, Integer code) const;

  TABSBitsArray allocated_;     // one bit per page number, 1 = allocated
  std::vector<Byte*> blocks_;   // one zero-filled page-size block per number ever allocated
  Integer highest_ = -1;        // highest page number ever allocated
  Integer growth_ = 50;         // page numbers added when every one is taken
};
