// TABSAdvIndexDef and TABSAdvIndexDefs: a table's indexes with their per-column directions,
// case rules and key sizes, as applications give them when creating a table.
#pragma once

#include <memory>
#include <vector>

#include "platform/data/index_defs.h"

class TABSAdvIndexDef : public TObject {
 public:
  void Assign(const TABSAdvIndexDef& source);

  AnsiString Name;
  AnsiString Fields;           // ";"-separated (a "," separates too)
  AnsiString DescFields;       // the fields sorted descending
  AnsiString CaseInsFields;    // the fields compared without regard to case
  TIndexOptions Options = 0;   // ixPrimary, ixUnique, ixDescending, ixCaseInsensitive...
  AnsiString MaxIndexedSizes;  // ";"-separated key sizes, in field order
  bool Temporary = false;      // an index the engine made for its own work
};

class TABSAdvIndexDefs : public TObject {
 public:
  Integer Count() const { return static_cast<Integer>(items_.size()); }
  // REQUIRES 0 <= i < Count().
  TABSAdvIndexDef* Items(Integer i) const { return items_[static_cast<std::size_t>(i)].get(); }
  TABSAdvIndexDef* AddIndexDef();
  void Clear() { items_.clear(); }
  // Copies the source's items in order; skipTemporary leaves out temporary ones and those
  // whose name contains "TEMPORARY" (case ignored).
  void Assign(const TABSAdvIndexDefs& source, bool skipTemporary = false);

 private:
  std::vector<std::unique_ptr<TABSAdvIndexDef>> items_;  // owned, in order
};
