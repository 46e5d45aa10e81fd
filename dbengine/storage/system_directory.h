// TABSSystemDirectory: where a database file's own system files start. A transacted internal
// file of page type 4 that always starts at page 2, holding packed 5-byte entries:
//   0  1  kind: 1 table list, 2 active-sessions file
//   1  4  int32 start page of that file
#pragma once

#include <vector>

#include "dbengine/storage/internal_transacted_file.h"

class TABSSystemDirectory : public TObject {
 public:
  explicit TABSSystemDirectory(TABSPageManager* pageManager);

  // 30392 when the new file does not start at page 2.
  void Create();
  void Load();
  void Save();
  void AddEntry(Byte kind, Integer startPage);
  // The start page of the first entry of the kind, -1 when none.
  Integer FindEntry(Byte kind) const;

 private:
  struct Entry {
    Byte Kind;
    Integer StartPage;
  };
  TABSInternalDBTransactedAccessFile file_;  // page type 4 at page 2
  std::vector<Entry> entries_;               // in file order
};
