#include "dbengine/storage/index.h"

#include "dbengine/storage/btree_page.h"

void TABSIndex::CreateIndex(Integer, TABSIndexDef& def, const TABSRecordSource&) {
  if (&def != &IndexDef) IndexDef.Assign(def);
}

void TABSIndex::OpenIndex(const TABSIndexDef& def) {
  if (&def != &IndexDef) IndexDef.Assign(def);
}

Integer TABSIndex::CompareConditions(Byte kind) const {
  if (kind == scGreater || kind == scGreaterOrEqual) return -1;
  if (kind == scLess || kind == scLessOrEqual) return 1;
  return 0;
}
