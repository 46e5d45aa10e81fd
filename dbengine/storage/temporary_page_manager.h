// TABSTemporaryPageManager: pages of 4096 bytes without a header for tables that live only
// as long as the process (the temporary database's tables, the temporary indexes of disk
// tables): in memory up to a budget, then at number x 4096 in a temporary file that is
// deleted with the manager. A file page's number is never reused.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "dbengine/foundation/abs_stream.h"
#include "dbengine/storage/memory_page_manager.h"

// The bytes a temporary record or page manager keeps in memory before it uses its temporary
// file, asked when the manager is made: a tenth of the available memory unless a test
// installs another answer.
using TABSTemporaryMemoryBudget = std::function<Int64()>;
extern TABSTemporaryMemoryBudget TemporaryMemoryBudget;

class TABSTemporaryPageManager : public TABSPageManager {
 public:
  explicit TABSTemporaryPageManager(bool memoryOnly);
  ~TABSTemporaryPageManager() override;

  void AllocatePage(TABSPage* page) override;
  void FreePage(Integer pageNo) override;
  // 10396 / 10397 "Page allocation not released" for a page that is not allocated.
  bool ReadPage(TABSPage* page) override;
  void WritePage(TABSPage* page) override;
  bool HasFile() const { return file_ != nullptr; }

 private:
  bool InMemory(Integer pageNo) const { return memoryOnly_ || pageNo < inMemoryMaximum_; }

  std::vector<bool> allocated_;            // one flag per page number
  Integer nextPageNo_ = 0;                 // above every number handed out
  std::unique_ptr<TABSFileStream> file_;   // made on first need
  Integer inMemoryMaximum_;                // pages kept in memory
  TABSMemoryPageManager memory_;           // the in-memory pages
  bool memoryOnly_;                        // never a temporary file
};

